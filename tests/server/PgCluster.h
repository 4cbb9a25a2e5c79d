#pragma once
// A throwaway PostgreSQL cluster in a temporary folder (initdb, pg_ctl), on a free loopback port,
// for the tests of this process. As root it runs as the unprivileged "postgres" user, as CI does.
#include <filesystem>
#include <string>

namespace servertest {

class PgCluster {
  public:
    /// The process's cluster, started on first use; empty url() when PostgreSQL is not installed.
    static PgCluster& shared();
    ~PgCluster();

    const std::string& error() const { return error_; }
    bool running() const { return !url_.empty(); }
    /// A new empty database in the cluster; its address.
    std::string createDatabase();
    /// Stops the cluster at once (as a crash would) and starts it again on the same port: every
    /// connection open before is broken. False when it did not come back.
    bool restart();

  private:
    PgCluster();
    int run(const std::string& command) const;

    std::filesystem::path dir_;
    std::string bin_;
    std::string asUser_;  // prefix that drops root, or ""
    unsigned short port_ = 0;
    std::string options_;
    std::string url_;
    std::string error_;
    int databases_ = 0;
};

}  // namespace servertest
