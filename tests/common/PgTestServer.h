#pragma once
// A private PostgreSQL server for one test program: initdb and pg_ctl of Debian's postgresql
// package (/usr/lib/postgresql/*/bin) in a scratch folder, listening only on a socket in that
// folder (no TCP port, so tests running at once never meet). PostgreSQL refuses to run as root:
// then the server runs as the user nobody (runuser). The superuser is "tarnholm", trusted on the
// socket. When anything fails, started() is false and why() says what: the test skips.

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PgTestServer {
public:
    PgTestServer() {
        namespace fs = std::filesystem;
        const std::string bin = binFolder();
        if (bin.empty()) {
            m_why = "no /usr/lib/postgresql/*/bin/pg_ctl (Debian's postgresql package)";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "tarnholm-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            m_why = "cannot make a scratch folder";
            return;
        }
        m_dir = pattern;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(m_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_why = "running as root, and the scratch folder cannot be given to nobody";
                return;
            }
            m_asUser = {"runuser", "-u", "nobody", "--"};
        }
        const std::string data = m_dir + "/data";
        if (!run({bin + "/initdb", "-D", data, "-U", "tarnholm", "-A", "trust", "-E", "UTF8",
                  "--no-locale", "--no-sync", "--no-instructions"},
                 "initdb"))
            return;
        {
            std::ofstream conf(data + "/postgresql.conf", std::ios::app);
            conf << "\nlisten_addresses = ''\nunix_socket_directories = '" << m_dir << "'\n";
            if (!conf) {
                m_why = "cannot write postgresql.conf";
                return;
            }
        }
        if (!run({bin + "/pg_ctl", "-D", data, "-l", m_dir + "/server.log", "-w", "-t", "60",
                  "start"},
                 "pg_ctl start"))
            return;
        m_stop = bin + "/pg_ctl";
        m_started = true;
    }
    ~PgTestServer() {
        if (!m_stop.empty())
            run({m_stop, "-D", m_dir + "/data", "-m", "immediate", "-w", "stop"}, "pg_ctl stop");
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    bool started() const { return m_started; }
    const std::string& why() const { return m_why; }
    // libpq's address of a database of the server (postgres is there from the start).
    std::string address(const std::string& database = "postgres") const {
        return "postgresql://tarnholm@/" + database + "?host=" + m_dir;
    }

private:
    static std::string binFolder() {
        namespace fs = std::filesystem;
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin" / "pg_ctl", ec) &&
                fs::exists(e.path() / "bin" / "initdb", ec))
                found.push_back(e.path() / "bin");
        if (found.empty())
            return {};
        // The newest version.
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return std::atoi(a.parent_path().filename().c_str()) <
                   std::atoi(b.parent_path().filename().c_str());
        });
        return found.back().string();
    }

    // Runs the program (as nobody when root) in the scratch folder; its output goes to a file
    // there and becomes why() when it fails.
    bool run(const std::vector<std::string>& command, const std::string& what) {
        std::vector<std::string> argv = m_asUser;
        argv.insert(argv.end(), command.begin(), command.end());
        const std::string output = m_dir + "/" + what.substr(0, what.find(' ')) + ".out";
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(m_dir.c_str()) != 0)
                ::_exit(126);
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::ifstream in(output);
            std::ostringstream text;
            text << in.rdbuf();
            m_why = what + " failed: " + text.str();
            return false;
        }
        return true;
    }

    std::string m_dir;
    std::string m_stop;
    std::vector<std::string> m_asUser;
    bool m_started = false;
    std::string m_why;
};
