/*
 * Startup and shutdown helpers for main: switching to Simplified Chinese, refusing a second
 * instance, ending on a signal, showing the splash for a fixed time, and creating and destroying
 * the windows in a fixed order. createWindows fills the global window pointers and attaches the
 * login, archive and passage windows to the main window. destroyWindows deletes them in reverse
 * order and nulls each pointer; main also calls it when createWindows fails.
 */
#include "app/startup.h"

#include "accounts/tform2.h"
#include "app/singleinstance.h"
#include "app/splash.h"
#include "archive/reports.h"
#include "archive/tform7.h"
#include "common/dialogs.h"
#include "passages/tform10.h"
#include "shell/appexit.h"
#include "shell/datamodule_access.h"
#include "shell/forms.h"
#include "shell/texts.h"
#include "shell/tform1.h"
#include "shell/tform12.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace startup {

bool useChinese()
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // Set before the translators load, so every default QLocale, and the formatting it drives, is
    // Chinese.
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    // Each catalogue gets its own translator owned by the application; one that fails to load or
    // install is deleted at once.
    for (const char *catalogue : {"qtbase", "qtserialport"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"),
                             folder) &&
            QCoreApplication::installTranslator(translator)) {
            // Only qtbase decides the result; a missing qtserialport catalogue leaves it
            // unchanged.
            loaded |= qstrcmp(catalogue, "qtbase") == 0;
        } else {
            delete translator;
        }
    }
    return loaded;
}

bool checkSingleInstance(SingleInstance &instance, const QString &programDir)
{
    switch (instance.acquire()) {
    case SingleInstance::Outcome::Acquired:
        return true;
    case SingleInstance::Outcome::RunningForThisUser:
        Dialogs::box(texts::shell::AlreadyRunning, texts::shell::ProgramTitle, Dialogs::OkOnly,
                     Dialogs::Critical);
        return false;
    case SingleInstance::Outcome::DirectoryInUse:
        Dialogs::box(texts::shell::DirectoryInUse.arg(QDir::toNativeSeparators(programDir)),
                     texts::shell::ProgramTitle, Dialogs::OkOnly, Dialogs::Critical);
        return false;
    }
    // Reached only for an outcome outside the three handled above.
    return false;
}

void endOnSignal()
{
    // Cards the issuer already reported are still saved on the way out; their boxes have nobody
    // to answer them.
    Dialogs::setUnattended(true);
    // Form1 is null when the signal arrives before createWindows has made it.
    if (Form1)
        Form1->endWithoutAsking();
    appexit::endProgram();
    // Every event loop ends now, those of open message boxes included: nobody is there to
    // answer them.
    QCoreApplication::exit(0);
}

void showSplash(int ms)
{
    TLoginPicFrm splash;
    splash.show();
    // repaint() paints the splash at once; the local event loop keeps events flowing for ms
    // milliseconds before it closes.
    splash.repaint();
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
    splash.close();
}

bool createWindows(QStringList *order)
{
    auto note = [order](const char *name) {
        if (order)
            *order << QString::fromLatin1(name);
    };
    // The login window comes first, because the main window attaches it right after.
    Form2 = new TForm2;
    note("TForm2");
    Form1 = new TForm1;
    Form1->attachLoginWindow(Form2);
    note("TForm1");
    // A database that cannot be opened was reported here; the passage window then ends the
    // program.
    datamodule::createDataModule();
    note("TDatafrm");
    RsRepFrm = new TRsRepFrm;
    note("TRsRepFrm");
    Form7 = new TForm7;
    Form1->attachArchiveWindow(Form7);
    note("TForm7");
    CRJLBB = new TCRJLBB;
    note("TCRJLBB");
    Form10 = new TForm10;
    Form1->attachPassageWindow(Form10);
    note("TForm10");
    // A failed passage window stops creation before Form12; main then calls destroyWindows.
    if (!Form10->createdOk())
        return false;
    Form12 = new TForm12;
    note("TForm12");
    return true;
}

void destroyWindows()
{
    // Deleted in the reverse order of creation.
    delete Form12;
    Form12 = nullptr;
    delete Form10;
    Form10 = nullptr;
    delete CRJLBB;
    CRJLBB = nullptr;
    delete Form7;
    Form7 = nullptr;
    delete RsRepFrm;
    RsRepFrm = nullptr;
    datamodule::destroyDataModule();
    delete Form1;
    Form1 = nullptr;
    delete Form2;
    Form2 = nullptr;
}

} // namespace startup
