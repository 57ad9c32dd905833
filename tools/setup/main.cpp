/*
 * Command-line entry of the setup tool. It takes exactly one working-folder argument and an
 * optional --demo switch. It runs prepareDemoFolder or prepareWorkFolder, passing the tool's own
 * directory as the source of the built files, and then prints the outcome.
 */
#include "demofolder.h"
#include "workfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mould-monitor-setup"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prepares a working folder for the monitor: the default parameter group, the databases in place and the "
        "screens' images. With --demo also the simulated cameras' pictures of a mould (empty, and with a part "
        "left in it) and, in a folder not taught yet, a taught cavity check with its ROIs."));
    parser.addHelpOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Prepare a demo folder for the simulated cameras."));
    parser.addOption(demoOption);
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The working folder."));
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Exit codes: 2 for a usage error, 1 when preparing fails, 0 on success.
    if (args.size() != 1) {
        err << "usage: mould-monitor-setup [--demo] DIR\n";
        return 2;
    }
    QString error;
    const bool demo = parser.isSet(demoOption);
    // Read only when --demo is given, the one case in which its address is passed.
    DemoTeaching teaching = DemoTeaching::Taught;
    // applicationDirPath is the directory the copied files are taken from: the export tool, the
    // translation and the lamp library beside this program.
    const bool ok = demo ? prepareDemoFolder(args.at(0), QCoreApplication::applicationDirPath(), &error, &teaching)
                         : prepareWorkFolder(args.at(0), QCoreApplication::applicationDirPath(), &error);
    if (!ok) {
        err << "mould-monitor-setup: " << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "prepared " << args.at(0) << '\n';
    if (demo) {
        out << "demo: simulated cameras show cammer15/ and cammer25/ (template0.bmp empty mould, template1.bmp "
               "a part left in it; a snapshot switches); ";
        // The position is printed as kDemoPosition+1, which is 2, the last digit of the template
        // folders. Camera c's template lives in cammer<c+1>2/, giving cammer12/ and cammer22/,
        // while its frames are in cammer<c*10+15>/, giving cammer15/ and cammer25/.
        if (teaching == DemoTeaching::Taught)
            out << "cavity check taught at position " << kDemoPosition + 1
                << " (cammer12/, cammer22/ and the ROIs in PARAM.db)\n";
        else
            out << "what was taught is kept (the templates in cammer12/, cammer22/ and the ROIs and settings in "
                   "PARAM.db); remove the folder to begin anew\n";
    }
    return 0;
}
