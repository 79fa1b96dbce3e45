// A private PostgreSQL server for tests, trials and benchmarks: initdb and pg_ctl in a
// temporary folder, listening only on a unix socket in that folder, stopped and removed at
// the end. As root it runs as the `postgres` system user, since PostgreSQL refuses root.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace skarm::server::testing {

class PgCluster {
 public:
  // Starts one; nullptr and `why` when PostgreSQL is not installed or would not start.
  // `durable`: fsync on, as a real deployment runs (benchmarks, trials); the tests kill only
  // the game server, never the database, and run with it off.
  static std::unique_ptr<PgCluster> start(bool durable, std::string& why);
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // A URL of a schema of its own, created now, for one test's database.
  std::string freshDatabase();
  // The URL of the cluster's `postgres` database with the given schema first on the path.
  std::string url(const std::string& schema) const;
  // Stops the database server, cutting every connection, and keeps its data; resume() starts
  // it again on the same socket. False if pg_ctl failed.
  bool halt();
  bool resume();
  // Runs SQL as the superuser; false and `error` if it failed.
  bool sql(const std::string& statement, std::string& error) const;
  const std::filesystem::path& folder() const { return dir_; }

 private:
  PgCluster() = default;
  std::filesystem::path dir_;
  std::string bin_;
  bool started_ = false;
};

// The one cluster of this test program, started on first use and stopped at its exit;
// nullptr (and the reason) where PostgreSQL cannot run.
PgCluster* sharedPgCluster(std::string& why);

}  // namespace skarm::server::testing
