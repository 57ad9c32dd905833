#include "imagepickform.h"

ImagePickForm::ImagePickForm(QWidget *parent)
    : QWidget(parent)
{
}
