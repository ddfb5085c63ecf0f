/*
 * Carries the launcher from its command line to a started game: one instance per user, a game
 * folder, an update on a background thread, then the game or a relaunch. Order matters:
 * readArguments() sets the flags that takeInstanceLock() and worker() test, and chooseGameFolder()
 * sets the paths that prepareGameFolder() and worker() need. The worker publishes through m_state
 * under m_mutex, and the window copies it with takeState() after a RefreshMessage. That mutex is
 * not recursive, so exeName(), setStatus() and setProg() must be called without holding it.
 */
#include "launcher/app/launcher.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "launcher/app/process.h"
#include "launcher/updater/files.h"
#include "launcher/updater/paths.h"
#include "launcher/updater/texts.h"
#include "launcher/updater/updater.h"

namespace vask {

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool exists(const std::string& path)
{
    struct stat st;
    // lstat() does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool LooksLikeGame(const std::string& folder, const std::string& exeName)
{
    const std::string exe = exeName.empty() ? std::string("Vask Doriruz") : exeName;
    return exists(folder + "/" + exe) || exists(folder + "/init.lua");
}

// An empty folder counts as the launcher's own; one that cannot be opened does not, which steers
// chooseGameFolder() away from installing there.
bool OnlyLauncherIn(const std::string& folder, const std::string& ownPath)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool only = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (samePath(folder + "/" + name, ownPath) || endsWith(name, ".old") || endsWith(name, TempSuffix)
            || name == CacheName || name == LogName)
            continue;
        only = false;
        break;
    }
    ::closedir(dir);
    return only;
}

// Tests run from the most specific cause to the least, and the raw message is shown only when none
// matched.
std::string friendly(const Error& error)
{
    if (const FileInUseError* inUse = error.fileInUse())
        return inUse->message();
    const int code = error.systemError();
    if (code == EACCES || code == EPERM || lowerAscii(error.message()).find("access is denied") != std::string::npos) {
        return "Sem permissão para gravar na pasta do jogo. Instale o jogo em outra pasta (ex.: Documentos) ou feche o jogo e "
               "tente de novo.";
    }
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    if (error.message().rfind("não foi possível falar com o servidor", 0) == 0)
        return "Sem conexão com o servidor de atualização. Confira sua internet e clique em Tentar de novo.";
    const std::string& message = error.message();
    // The limit counts bytes, and an accented letter takes two in UTF-8, so the cut goes through
    // utf8Prefix() instead of a plain 160.
    if (message.size() > 160)
        return "Erro: " + message.substr(0, utf8Prefix(message, 160)) + "...";
    return "Erro: " + message;
}

Launcher::Launcher(LauncherSettings settings) : m_settings(std::move(settings)), m_exeName(m_settings.exeName) {}

void Launcher::readArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--updated")
            m_updated = true;
        else if (argument == "--auto")
            m_auto = true;
    }
}

std::string Launcher::lockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or empty variable falls back to /tmp, which users share, so the user id keeps their
    // locks apart.
    if (runtime && *runtime)
        return std::string(runtime) + "/VaskDoriruzLauncher.lock";
    return "/tmp/VaskDoriruzLauncher-" + std::to_string(::getuid()) + ".lock";
}

// The lock lasts as long as m_lockFd stays open; the file itself is left in place, since its
// existence means nothing.
bool Launcher::takeInstanceLock()
{
    // Not handed to the game or a restarted launcher.
    m_lockFd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file the launcher still starts, merely unguarded against a second instance.
    if (m_lockFd < 0)
        return true;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (!m_updated) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    // The instance that restarted this one is on its way out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // One retry, then the launcher starts whatever the outcome; -1 records that it holds no lock.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return true;
}

void Launcher::releaseInstanceLock()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

bool Launcher::chooseGameFolder(Shell& shell)
{
    m_ownPath = ownExecutable();
    if (m_ownPath.empty()) {
        shell.msgBox("Não consegui descobrir a pasta do launcher.", BoxIcon::Error, false, false);
        std::exit(1);
    }
    m_launcherFolder = parentOf(m_ownPath);
    const std::string exe = exeName();
    // CacheName alone is enough to settle on this folder, even when no game file is there.
    if (LooksLikeGame(m_launcherFolder, exe) || OnlyLauncherIn(m_launcherFolder, m_ownPath)
        || exists(m_launcherFolder + "/" + CacheName)) {
        m_gameFolder = m_launcherFolder;
        return true;
    }
    m_gameFolder = m_launcherFolder + "/" + SubFolderName;
    // Makes worker() leave SelfPath empty, as the launcher lies outside the game folder.
    m_subFolder = true;
    if (LooksLikeGame(m_gameFolder, exe))
        return true;
    const std::string question = "Não encontrei o jogo nesta pasta.\r\n\r\nInstalar o Vask Doriruz Vidida em:\r\n" + m_gameFolder
        + "\r\n\r\n(download de cerca de 50 MB)";
    if (shell.msgBox(question, BoxIcon::Question, true, false) != BoxAnswer::Yes)
        return false;
    m_freshInstall = true;
    return true;
}

bool Launcher::prepareGameFolder(std::string& failure)
{
    if (makeFolders(m_gameFolder)) {
        failure = "Não consegui criar a pasta do jogo:\r\n" + m_gameFolder;
        return false;
    }
    // Set only once the folder exists; until then logLine() drops its text.
    m_logPath = m_gameFolder + "/" + LogName;
    logLine(std::string("Vask Launcher ") + LauncherVersion + " em " + m_gameFolder);
    return true;
}

std::string Launcher::exeName() const
{
    std::lock_guard lock(m_mutex);
    return m_exeName;
}

void Launcher::requestRefresh()
{
    // Only the change from 0 to 1 posts, so a hundred progress steps before the window reacts cost
    // one message.
    int expected = 0;
    if (m_refreshPending.compare_exchange_strong(expected, 1) && m_shell)
        m_shell->post(RefreshMessage);
}

SharedState Launcher::takeState()
{
    // Cleared before the copy: a change made after the copy then posts again. In the other order
    // it could find the flag still set, and the window would keep the old state.
    m_refreshPending.store(0);
    std::lock_guard lock(m_mutex);
    return m_state;
}

void Launcher::setStatus(const std::string& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_state.status = text;
    }
    requestRefresh();
}

// Posts no refresh; the text is seen at the next takeState().
void Launcher::setStatusNow(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_state.status = text;
}

void Launcher::setProg(double fraction)
{
    {
        std::lock_guard lock(m_mutex);
        // Thousandths, cut off rather than rounded: 0.4567 becomes 456.
        m_state.progress = static_cast<int>(fraction * 1000);
    }
    requestRefresh();
}

void Launcher::startWorker()
{
    int expected = 0;
    // The detached thread uses this object, which must outlive it.
    if (m_running.compare_exchange_strong(expected, 1))
        std::thread([this] { worker(); }).detach();
}

void Launcher::fail(const Error& error)
{
    logLine("ERRO: " + error.message());
    // Worked out before locking, because exeName() takes the same mutex. A failed update still
    // allows playing when a game is present.
    const bool game = LooksLikeGame(m_gameFolder, exeName());
    {
        std::lock_guard lock(m_mutex);
        m_state.phase = Failed;
        m_state.status = friendly(error);
        m_state.playAllowed = game;
    }
    requestRefresh();
}

void Launcher::worker()
{
    // Clears m_running on every way out. Declared before the updater, it is destroyed after it, so
    // a new worker cannot start while the old updater exists.
    struct Done
    {
        std::atomic<int>& running;
        ~Done() { running.store(0); }
    } done{m_running};
    {
        std::lock_guard lock(m_mutex);
        m_state.phase = Working;
        m_state.playAllowed = false;
    }
    setProg(0);
    Updater updater;
    updater.Dir = m_gameFolder;
    updater.Bases = m_settings.bases;
    updater.Workers = 4;
    updater.SelfPath = m_subFolder ? std::string() : m_ownPath;
    updater.ExeName = exeName();
    updater.CB.Status = [this](const std::string& text) { setStatus(text); };
    updater.CB.Progress = [this](double fraction) { setProg(fraction); };
    updater.CB.Log = [this](const std::string& text) { logLine(text); };
    updater.CleanLeftovers();
    if (Error error = updater.FetchManifest())
        return fail(error);
    const Manifest& manifest = updater.manifest();
    {
        std::lock_guard lock(m_mutex);
        // From here on the updater's name for the executable replaces the configured one, also for
        // play() and fail().
        m_exeName = updater.gameExe();
        m_state.news = manifest.News;
    }
    requestRefresh();
    logLine("manifesto " + manifest.Version + " de " + updater.acceptedBase());
    // A launcher just restarted by an update skips this step, so it cannot restart itself in a
    // loop.
    if (!m_updated) {
        const Error error = updater.SelfUpdate();
        // This signal travels as an Error but means success, so it must be tested before the
        // general failure check.
        if (error.is(selfUpdateSignal())) {
            logLine("launcher atualizado, reiniciando");
            {
                std::lock_guard lock(m_mutex);
                m_state.phase = Restart;
            }
            requestRefresh();
            return;
        }
        if (error)
            return fail(error);
    }
    if (Error error = updater.Update())
        return fail(error);
    logLine("jogo atualizado");
    {
        // All fields change under one lock, so the window cannot copy Ready with playing still
        // disallowed.
        std::lock_guard lock(m_mutex);
        m_state.phase = Ready;
        m_state.playAllowed = true;
        m_state.progress = 1000;
        m_state.status = manifest.Version.empty() ? std::string("Tudo pronto!") : "Tudo pronto! Versão " + manifest.Version + ".";
    }
    requestRefresh();
}

void Launcher::play()
{
    {
        // The lock ends with this block, since exeName() below takes it again.
        std::lock_guard lock(m_mutex);
        if (!m_state.playAllowed)
            return;
    }
    const std::string exe = m_gameFolder + "/" + exeName();
    if (Error error = startProgram(exe, {exe}, m_gameFolder, {"VASK_LAUNCHER=1"})) {
        if (m_shell)
            m_shell->msgBox("Não consegui abrir o jogo:\r\n" + error.message(), BoxIcon::Error, false, true);
        return;
    }
    logLine("jogo aberto");
    if (m_shell)
        m_shell->destroyMain();
}

void Launcher::restartSelf()
{
    // Released before the new process starts, so that it can take the lock itself.
    releaseInstanceLock();
    std::vector<std::string> arguments = {m_ownPath, "--updated"};
    if (m_auto)
        arguments.push_back("--auto");
    // A true Error means the start failed; the user is told, and the window closes either way.
    if (startProgram(m_ownPath, arguments, m_launcherFolder) && m_shell)
        m_shell->msgBox("O launcher foi atualizado. Abra o Vask Launcher de novo.", BoxIcon::Information, false, true);
    if (m_shell)
        m_shell->destroyMain();
}

void Launcher::logLine(const std::string& text)
{
    if (m_logPath.empty())
        return;
    struct stat st;
    // Past LogLimit the whole log is deleted and the open below begins a new one. The size is
    // checked before writing, so the last line may go over.
    if (::stat(m_logPath.c_str(), &st) == 0 && st.st_size > LogLimit)
        ::unlink(m_logPath.c_str());
    const int fd = ::open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " " + text + "\n";
    // The line goes out in one write to a file opened for appending, which keeps the lines of the
    // worker and the window apart. A failed write is ignored: logging must not stop an update.
    const ssize_t wrote = ::write(fd, line.data(), line.size());
    (void)wrote;
    ::close(fd);
}

} // namespace vask
