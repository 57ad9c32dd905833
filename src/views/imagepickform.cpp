#include "imagepickform.h"

int ImageSource = -1;

ImagePickForm::ImagePickForm(QWidget *parent)
    : QWidget(parent)
{
}
