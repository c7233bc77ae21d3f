/*
 * Starts server programs as child processes, probes their ports until they accept connections, and
 * reads their CPU time and resident memory from /proc. Core masks and the descriptor limit are set
 * on the caller and inherited through fork, so set them before constructing a ServerProcess. Its
 * constructor keeps the pid from forkChild, which the readings use to find the /proc files and the
 * destructor uses to end the child.
 */
#include "bench/relay/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace bench {

std::optional<int> usageExit(int argc, char** argv, const char* usage, bool parsed) {
    // Tested before `parsed`, so a lone --help exits with 0 even if the parser rejected it.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parsed) return std::nullopt;
    std::fputs(usage, stderr);
    return 2;
}

rlim_t liftDescriptorLimit(rlim_t wanted) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raising the hard limit needs privilege; without it the hard limit is what there is.
    if (limit.rlim_max < wanted) {
        rlimit raised{wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // With a soft limit of 1024, a hard limit of 4096 and no privilege, wanting 10000 gives 4096.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

namespace {

void pinWhere(int firstCore, int lastCore, bool inside) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core = 0; core < cores; ++core) {
        // Comparing with `inside` lets one loop serve both callers: for cores 0 to 3 of 8, true
        // sets 0 to 3 and false sets 4 to 7.
        if ((core >= firstCore && core <= lastCore) == inside) CPU_SET(core, &set);
    }
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

void pinTo(int firstCore, int lastCore) {
    pinWhere(firstCore, lastCore, true);
}

void pinAwayFrom(int firstCore, int lastCore) {
    pinWhere(firstCore, lastCore, false);
}

uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so bind lets the kernel choose one and getsockname reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool canConnect(uint16_t port, const std::string& host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string besideThisProgram(const std::string& name) {
    char self[4096] = {};
    // readlink adds no terminator, so the length it returns bounds the string.
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = size > 0 ? std::string(self, size) : std::string("./x");
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

pid_t forkChild(const std::function<int()>& body) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent leaves here, also with -1 when fork failed.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);  // the parent died before the line above
    ::_exit(body());
}

ServerProcess::ServerProcess(const std::vector<std::string>& args, uint16_t port,
                             std::string address)
    : port_(port), address_(std::move(address)) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_ = forkChild([&] {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        // Reached only when execvp fails, since success replaces the child's program.
        return 127;
    });
}
ServerProcess::~ServerProcess() {
    // A failed fork leaves -1, which kill would take as every process it may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

bool ServerProcess::waitUntilListening() const {
    // 500 tries with 10 ms pauses give about five seconds, plus the time spent connecting.
    for (int attempt = 0; attempt < 500 && pid_ > 0; ++attempt) {
        if (canConnect(port_, address_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
double ServerProcess::cpuSeconds() const {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
    if (!file) return 0;
    char text[1024] = {};
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // Searching from the end also copes with a ')' inside the name.
    const char* fields = std::strrchr(text, ')');  // the name may hold spaces
    if (size == 0 || !fields) return 0;
    unsigned long long user = 0, system = 0;
    // After the name: state, then ten numbers, then utime and stime.
    std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                &system);
    // The counts are in clock ticks: 250 ticks at 100 a second are 2.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ServerProcess::rssBytes() const {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
    if (!file) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, file)) {
        // Without a VmRSS line `kib` stays 0, and so does the result.
        if (std::sscanf(line, "VmRSS: %lf kB", &kib) == 1) break;
    }
    std::fclose(file);
    return kib * 1024;
}

}  // namespace bench
