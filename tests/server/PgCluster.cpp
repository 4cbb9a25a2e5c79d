/*
 * Creates a PostgreSQL cluster with initdb, starts it with pg_ctl and hands out fresh databases in
 * it. The constructor does the whole setup and does not throw for the failures it checks: it
 * leaves a text in error_ and url_ empty, and url_ is what the other code takes as the sign of a
 * running cluster. Shell commands go through run(), which adds the user prefix chosen during
 * setup. The destructor stops the server before it deletes the folder.
 */
#include "PgCluster.h"

#include <pwd.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

#include <cstdlib>
#include <random>

#include "SqlConnection.h"

namespace servertest {

namespace fs = std::filesystem;

namespace {

unsigned short freePort() {
    // Port 0 lets the system choose. The acceptor closes on return, so another process may take
    // the port before PostgreSQL binds it; that is why the constructor tries up to three times.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

std::string findBin() {
    std::string best;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        // The greatest path by text order wins, so 16 is taken over 14. A missing folder sets ec
        // and leaves the loop empty.
        if (fs::exists(bin / "initdb") && bin.string() > best) {
            best = bin.string();
        }
    }
    return best;
}

}  // namespace

PgCluster& PgCluster::shared() {
    static PgCluster cluster;
    return cluster;
}

int PgCluster::run(const std::string& command) const {
    // The log is overwritten by each command, so it holds the output of the latest one.
    return std::system((asUser_ + command + " >" + (dir_ / "cmd.log").string() + " 2>&1").c_str());
}

PgCluster::PgCluster() {
    bin_ = findBin();
    if (bin_.empty()) {
        error_ = "PostgreSQL server binaries not found under /usr/lib/postgresql";
        return;
    }
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("quillory-pg-" + std::to_string(random()));
    fs::create_directories(dir_);
    // initdb refuses to run as root, so the folder must belong to postgres before the prefix makes
    // later commands run as that user.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (!user) {
            error_ = "running as root and there is no postgres user";
            return;
        }
        if (::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "cannot hand the cluster folder to postgres";
            return;
        }
        asUser_ = "runuser -u postgres -- ";
    }
    const std::string data = (dir_ / "data").string();
    if (run(bin_ + "/initdb -D " + data + " -A trust -U quillory -E UTF8 --no-sync") != 0) {
        error_ = "initdb failed";
        return;
    }
    for (int attempt = 0; attempt < 3 && url_.empty(); ++attempt) {
        port_ = freePort();
        const std::string options = "-p " + std::to_string(port_) + " -k " + dir_.string() +
                                    " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300"
                                    " -c shared_buffers=16MB";
        if (run(bin_ + "/pg_ctl -D " + data + " -w -t 30 -l " + (dir_ / "server.log").string() + " -o '" +
                options + "' start") == 0) {
            // restart() needs the same options to come back on the same port, which the addresses
            // already handed out contain.
            options_ = options;
            url_ = "postgresql://quillory@127.0.0.1:" + std::to_string(port_) + "/postgres";
        }
    }
    if (url_.empty()) {
        error_ = "pg_ctl start failed";
    }
}

PgCluster::~PgCluster() {
    if (!url_.empty()) {
        run(bin_ + "/pg_ctl -D " + (dir_ / "data").string() + " -m immediate -w stop");
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

bool PgCluster::restart() {
    const std::string data = (dir_ / "data").string();
    return run(bin_ + "/pg_ctl -D " + data + " -m immediate -w stop") == 0 &&
           run(bin_ + "/pg_ctl -D " + data + " -w -t 30 -l " + (dir_ / "server.log").string() + " -o '" +
               options_ + "' start") == 0;
}

std::string PgCluster::createDatabase() {
    // The counter separates databases within the process and the process id separates processes:
    // the first one in process 4242 is t1_4242.
    const std::string name = "t" + std::to_string(++databases_) + "_" + std::to_string(::getpid());
    auto admin = server::openPostgres(url_);
    admin->exec("CREATE DATABASE " + name, {});
    return "postgresql://quillory@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

}  // namespace servertest
