/*
 * Drives a throwaway PostgreSQL server through its own command-line programs, run as child
 * processes, and talks to it with libpq over a unix socket. A start clears folders left by dead
 * owners, makes a new one, then runs initdb, appends the settings and waits for pg_ctl. Failed
 * steps return null, and the half-built object's destructor removes whatever folder exists by
 * then. One flag, set once pg_ctl has succeeded and flipped by halting and resuming, tells the
 * destructor whether there is a server to stop first.
 */
#include "pg_cluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <vector>

namespace skarm::server::testing {

namespace {

// The newest installed server's programs, or empty.
std::string findBinaries() {
  std::string best;
  std::error_code ec;
  // With an error code passed in, a missing folder gives an empty loop instead of an exception,
  // and the empty result is what start() reports as not installed.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    // Paths are compared as text: .../16/bin wins over .../15/bin.
    if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") && bin.string() > best)
      best = bin.string();
  }
  return best;
}

// Runs a program (as `postgres` when we are root), its output to `log`; its exit code.
int runAs(std::vector<std::string> args, const std::filesystem::path& log) {
  if (::geteuid() == 0) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the static destructors, so the forked copy cannot
    // tear down the parent's shared cluster.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported the shell's way, as 128 plus its number: 137 for signal 9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kOwnerFile = "owner.pid";

// A program killed mid-run (a test timeout, ^C) never reaches its cluster's stop, and the
// server would run on in /tmp for good. Every cluster names the process that started it; one
// whose process is gone is stopped and removed by the next start.
void stopAbandonedClusters(const std::string& bin) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
    if (entry.path().filename().string().rfind("skarm_pg_", 0) != 0) continue;
    std::ifstream owner(entry.path() / kOwnerFile);
    pid_t pid = 0;
    // Signal 0 only probes. ESRCH alone proves the owner gone; EPERM means it lives under another
    // user. A folder with no readable pid is left alone, since its owner may be just about to
    // write it.
    if (!(owner >> pid) || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (std::filesystem::exists(entry.path() / "data" / "postmaster.pid"))
      runAs({bin + "/pg_ctl", "-D", (entry.path() / "data").string(), "-m", "immediate", "-w", "stop"}, "/dev/null");
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

std::unique_ptr<PgCluster> PgCluster::start(bool durable, std::string& why) {
  std::unique_ptr<PgCluster> cluster(new PgCluster);
  cluster->bin_ = findBinaries();
  if (cluster->bin_.empty()) {
    why = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup.sh installs it)";
    return nullptr;
  }
  if (::geteuid() == 0 && !getpwnam("postgres")) {
    why = "running as root and there is no postgres system user to run PostgreSQL as";
    return nullptr;
  }
  stopAbandonedClusters(cluster->bin_);
  char tmpl[] = "/tmp/skarm_pg_XXXXXX";
  if (!mkdtemp(tmpl)) {
    why = "cannot create a folder for PostgreSQL";
    return nullptr;
  }
  cluster->dir_ = tmpl;
  // Written before the slow steps, so a run killed during initdb still leaves a folder the next
  // start can recognise.
  std::ofstream(cluster->dir_ / kOwnerFile) << ::getpid() << "\n";
  if (::geteuid() == 0) {
    const passwd* pg = getpwnam("postgres");
    // mkdtemp makes the folder private to its creator, here root, and initdb runs as postgres and
    // must create the data folder inside it.
    if (chown(tmpl, pg->pw_uid, pg->pw_gid) != 0) {
      why = "cannot hand the PostgreSQL folder to the postgres user";
      return nullptr;
    }
  }
  const auto data = cluster->dir_ / "data";
  const auto log = cluster->dir_ / "setup.log";
  if (runAs({cluster->bin_ + "/initdb", "-D", data.string(), "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-sync",
             "--no-instructions"},
            log) != 0) {
    why = "initdb failed: " + slurp(log);
    return nullptr;
  }
  {
    // Appended because the last setting of a name wins in this file. The block closes the stream,
    // so the text is on disk before pg_ctl starts the server.
    std::ofstream conf(data / "postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << cluster->dir_.string() << "'\n"
         << "max_connections = 400\n"
         << "shared_buffers = 64MB\n"
         << "fsync = " << (durable ? "on" : "off") << "\n"
         << "synchronous_commit = " << (durable ? "on" : "off") << "\n"
         << "full_page_writes = " << (durable ? "on" : "off") << "\n";
  }
  if (runAs({cluster->bin_ + "/pg_ctl", "-D", data.string(), "-l", (cluster->dir_ / "server.log").string(), "-w", "-t",
             "60", "start"},
            log) != 0) {
    why = "PostgreSQL did not start: " + slurp(log) + slurp(cluster->dir_ / "server.log");
    return nullptr;
  }
  cluster->started_ = true;
  return cluster;
}

// On failure the flag stays true, so the destructor still tries to stop the server.
bool PgCluster::halt() {
  if (!started_) return true;
  // A fast stop: the tests' clusters run without fsync, so an immediate one could lose
  // what they committed last.
  started_ = runAs({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", "fast", "-w", "stop"},
                   dir_ / "setup.log") != 0;
  return !started_;
}

bool PgCluster::resume() {
  if (started_) return true;
  started_ = runAs({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-l", (dir_ / "server.log").string(), "-w", "-t",
                    "60", "start"},
                   dir_ / "setup.log") == 0;
  return started_;
}

// An immediate stop is enough here because the data is deleted next. The folder is empty when
// start() gave up before making one.
PgCluster::~PgCluster() {
  if (started_)
    runAs({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"}, dir_ / "setup.log");
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string PgCluster::url(const std::string& schema) const {
  // A host that begins with a slash makes libpq look for a unix socket in that folder.
  std::string u = "postgresql:///postgres?host=" + dir_.string() + "&user=postgres";
  // %3D is an encoded equals sign: schema t42_0 gives the option -csearch_path=t42_0.
  if (!schema.empty()) u += "&options=-csearch_path%3D" + schema;
  return u;
}

bool PgCluster::sql(const std::string& statement, std::string& error) const {
  PGconn* c = PQconnectdb(url("").c_str());
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (ok) {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, statement.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
  }
  // The message belongs to the connection, so it is copied before PQfinish frees it. A failed
  // connection also has to be finished.
  if (!ok) error = PQerrorMessage(c);
  PQfinish(c);
  return ok;
}

std::string PgCluster::freshDatabase() {
  static std::atomic<int> counter{0};
  // The pid and a counter make the name, such as t4242_0 and then t4242_1, so calls from several
  // threads never share a schema.
  const std::string schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  std::string error;
  if (!sql("CREATE SCHEMA " + schema, error)) return "";
  return url(schema);
}

PgCluster* sharedPgCluster(std::string& why) {
  static std::string reason;
  // Tried once per program: a failed start is remembered, and later calls get null with the same
  // reason. The static keeps ownership; callers only borrow the pointer.
  static std::unique_ptr<PgCluster> cluster = PgCluster::start(false, reason);
  why = reason;
  return cluster.get();
}

}  // namespace skarm::server::testing
