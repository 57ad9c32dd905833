#include "workfolder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: mould-monitor-setup DIR\n";
        return 2;
    }
    QString error;
    if (!prepareWorkFolder(args.at(1), QCoreApplication::applicationDirPath(), &error)) {
        err << "mould-monitor-setup: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "prepared " << args.at(1) << '\n';
    return 0;
}
