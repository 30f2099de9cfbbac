/*
 * Sends a file by mail through an external mail program. The file is copied into a fresh private
 * folder, and program_ is spawned with the subject, the body and the copy attached. The caller
 * then waits, with the Qt event loop still running, until the child exits or the run is quitting.
 * The copy is removed at once only when the program cannot be started or reports no mail system;
 * otherwise it stays for the mail program, and RemoveOldMailCopies later deletes mail folders
 * older than a day. The free SendMailWithAttachment first converts the subject and body from the
 * ANSI code page.
 */
#include "app/member_password/xdg_mail_sender.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "ui/modal_runner.h"

// Handed to the child, so it sees this process's environment.
extern char** environ;

namespace kestrum::app {

namespace {

// xdg-email's exit code when no tool for the desktop's mail program is there.
constexpr int kXdgToolMissing = 3;
// Milliseconds between two WNOHANG checks of the child.
constexpr int kPollStepMs = 20;
// Copies the mail program may still read; a day on, none of them is in use any more.
constexpr auto kMailCopyLifetime = std::chrono::hours(24);
constexpr std::string_view kMailFolderPrefix = "mail-";

// A folder of its own (0700) in the private temporary folder for the copy the mail program reads.
std::string MakeMailFolder() {
    const std::u16string base = platform::PrivateTempFolder();
    if (base.empty()) {
        return {};
    }
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700, so pattern
    // becomes the folder's path.
    std::string pattern = platform::ToUtf8(base) + "/" + std::string(kMailFolderPrefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // The child starts with no blocked signals and default handlers, whatever Qt has set up here.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        // ok_ is true only when every setting took. If any fails, Spawn refuses, so no child
        // starts with the parent's descriptors or signal state.
        ok_ = posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
              posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
              posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0;
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // -1 when the program could not be started.
    pid_t Spawn(std::vector<std::string>& argv) {
        if (!ok_) {
            return -1;
        }
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        pid_t pid = -1;
        // The first argument is also the program that posix_spawnp looks up on PATH. The child's
        // stdin is /dev/null, and every descriptor above stderr is closed.
        return posix_spawnp(&pid, pointers.front(), &actions_, &attributes_, pointers.data(), environ) == 0 ? pid : -1;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

// One pause between two looks at the child; the user interface keeps working meanwhile.
void PauseKeepingTheInterfaceAlive() {
    // A nested event loop runs only on the application's thread, where its events arrive. Other
    // threads just sleep.
    if (QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer::singleShot(kPollStepMs, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
    }
}

// The result of the child's end. xdg-email returns once the mail program has the message, with some
// programs only when it closes: until then nothing is known, so nothing is claimed.
int AwaitMailProgram(pid_t pid) {
    while (true) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, so the loop keeps polling.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child ended by a signal counts as failed.
            if (!WIFEXITED(status)) {
                return kMailFailed;
            }
            const int code = WEXITSTATUS(status);
            if (code == 0) {
                return core::kMailSent;
            }
            return code == kXdgToolMissing ? int{core::kNoMailSystem} : int{kMailFailed};
        }
        // EINTR only means the wait was interrupted, so it is tried again.
        if (done < 0 && errno != EINTR) {
            return kMailFailed;
        }
        if (ui::ModalRunner::QuitRequested()) {
            // The run is ending and shows nothing more; the mail program carries on with its copy.
            return kMailStillOpen;
        }
        PauseKeepingTheInterfaceAlive();
    }
}

void RemoveMailFolder(const std::string& folder) {
    // rmdir only removes an empty folder, so the entries inside are unlinked first.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
            }
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

// Also used when the copy was never made. unlink then just fails, and rmdir still removes the
// empty folder.
void RemoveMailCopy(const std::string& copy, const std::string& folder) {
    ::unlink(copy.c_str());
    ::rmdir(folder.c_str());
}

} // namespace

int XdgMailSender::SendMailWithAttachment(const std::u16string& attachmentPath, const std::u16string& subject,
                                          const std::u16string& body) {
    const std::u16string_view name = platform::FindFileName(attachmentPath);
    // A missing file, a folder, or a path with no file name is refused before any mail folder is
    // made.
    if (name.empty() || !platform::FileExists(attachmentPath) || platform::IsDirectory(attachmentPath)) {
        return kMailAttachmentNotFound;
    }
    const std::string folder = MakeMailFolder();
    if (folder.empty()) {
        // Having no private folder is reported as no mail system, the same as a program that
        // cannot be started.
        return core::kNoMailSystem;
    }
    // The copy keeps the original file name, so the attachment carries that name.
    const std::string copy = folder + "/" + platform::ToUtf8(name);
    if (platform::CopyFileTo(attachmentPath, platform::FromUtf8(copy), true) != platform::FileResult::Ok) {
        RemoveMailCopy(copy, folder);
        return kMailFailed;
    }
    ::chmod(copy.c_str(), 0600);

    // Each argument is its own argv entry with no shell in between, so spaces or quotes in the
    // subject, body or path pass through as they are.
    std::vector<std::string> argv{
        program_, "--utf8", "--subject", platform::ToUtf8(subject), "--body", platform::ToUtf8(body), "--attach", copy};
    SpawnAttributes spawn;
    const pid_t pid = spawn.Spawn(argv);
    if (pid < 0) {
        RemoveMailCopy(copy, folder);
        return core::kNoMailSystem;
    }
    const int result = AwaitMailProgram(pid);
    // Only a reported missing mail system removes the copy now. After a send, a failure or a quit,
    // the copy stays for the mail program until RemoveOldMailCopies clears it.
    if (result == core::kNoMailSystem) {
        RemoveMailCopy(copy, folder);
    }
    return result;
}

void RemoveOldMailCopies() {
    const std::u16string base = platform::PrivateTempFolder();
    if (base.empty()) {
        return;
    }
    const std::string folder = platform::ToUtf8(base);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat st {};
        // Candidates are only entries with the mail- prefix that are folders, checked without
        // following symbolic links.
        if (!name.starts_with(kMailFolderPrefix) ||
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            continue;
        }
        // Age comes from the folder's modification time. For example, a folder last changed 25
        // hours ago is removed, while one changed 23 hours ago stays.
        if (now - std::chrono::system_clock::from_time_t(st.st_mtime) >= kMailCopyLifetime) {
            // Paths are collected first and removed only after closedir, so the directory is not
            // changed while readdir walks it.
            old.push_back(folder + "/" + std::string(name));
        }
    }
    ::closedir(dir);
    for (const std::string& path : old) {
        RemoveMailFolder(path);
    }
}

int SendMailWithAttachment(const std::u16string& attachmentPath, std::string_view subject, std::string_view body) {
    std::u16string wideSubject;
    std::u16string wideBody;
    // A subject or body that does not convert fails the whole send before any file is touched.
    if (platform::FromAnsi(subject, wideSubject) != platform::FromCodePageResult::kOk ||
        platform::FromAnsi(body, wideBody) != platform::FromCodePageResult::kOk) {
        return kMailFailed;
    }
    XdgMailSender sender;
    return sender.SendMailWithAttachment(attachmentPath, wideSubject, wideBody);
}

} // namespace kestrum::app
