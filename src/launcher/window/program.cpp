#include "launcher/window/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "launcher/window/mainwindow.h"

namespace vask {

int runLauncher(int argc, char** argv, const LauncherSettings& settings)
{
    // A connection that goes away fails its write instead of ending the
    // program; children are reaped by the system.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_IGN);
    Launcher launcher(settings);
    launcher.readArguments(argc, argv);
    Toolkit toolkit;
    toolkit.open();
    launcher.setShell(&toolkit);
    if (!launcher.takeInstanceLock()) {
        toolkit.msgBox("O Vask Launcher já está aberto.", BoxIcon::Information, false, false);
        return 0;
    }
    if (!launcher.chooseGameFolder(toolkit))
        return 0;
    std::string failure;
    if (!launcher.prepareGameFolder(failure)) {
        toolkit.msgBox(failure, BoxIcon::Error, false, false);
        return 1;
    }
    if (!toolkit.connected()) {
        toolkit.msgBox("Não consegui abrir a janela do launcher.", BoxIcon::Error, false, false);
        return 1;
    }
    {
        MainWindow window(toolkit, launcher);
        window.start();
        launcher.startWorker();
        toolkit.run();
        launcher.setShell(nullptr);
    }
    launcher.releaseInstanceLock();
    // An update task may still run: the process ends without waiting for
    // it, and its temporary files go on the next run.
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace vask
