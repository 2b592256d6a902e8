// loadgen: registers N accounts through the web API, then plays them in pairs over the room
// protocol, each tapping eight times a second through whole battles, and ends with one line:
//   players N, battles B, messages/s M, tap echo p50 X ms, p99 Y ms, errors E, loadgen cpu C%,
//   redirects R
// (C: loadgen's own CPU time over the run, in per cent of one core, so that a run can tell
// whether the generator itself was the limit; spread it with --threads and --processes).
// It speaks to the server it is given (and to the nodes its redirects name, R of them
// followed), and stops by itself after the set time.
//
// The players are played by worker processes (each with its share of the threads), because
// one process may hold only so many sockets; their echo samples come back whole, so the
// percentiles are exact. On standard error it marks "loadgen: playing" (registrations done),
// "loadgen: steady" (2 s after every player reached the room) and "loadgen: draining" (no new
// battles), for drivers that measure the server between those points.

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <thread>

#include "tools/loadgen/load_player.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace std::chrono_literals;
using loadgen::Clock;

namespace {

struct Target {
    std::string host;
    std::string port;
};

std::optional<Target> parseServer(const std::string& url) {
    static const std::regex form(R"(^http://([^/:]+):(\d+)/?$)");
    std::smatch m;
    if (!std::regex_match(url, m, form)) return std::nullopt;
    return Target{m[1], m[2]};
}

// The open-file limit after raising it as far as this process may.
rlim_t raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// Registers the accounts [from, to) on one keep-alive connection; returns their tokens.
std::vector<std::string> registerRange(const Target& target, const std::string& tag, int from,
                                       int to, std::atomic<std::uint64_t>& errors) {
    std::vector<std::string> tokens;
    asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    auto connect = [&] {
        beast::error_code ec;
        stream.socket().close(ec);
        stream.connect(resolver.resolve(target.host, target.port), ec);
        return !ec;
    };
    if (!connect()) {
        errors += to - from;
        return tokens;
    }
    for (int i = from; i < to; ++i) {
        const std::string name = "lg" + tag + std::to_string(i);
        nlohmann::json body{{"deviceId", "loadgen"},
                            {"username", name},
                            {"password", "loadgen1"},
                            {"email", name + "@example.com"},
                            {"referrer", ""}};
        http::request<http::string_body> req(http::verb::post, "/api/auth/register", 11);
        req.set(http::field::host, target.host);
        req.set(http::field::content_type, "application/json");
        req.body() = body.dump();
        req.prepare_payload();
        beast::error_code ec;
        http::response<http::string_body> res;
        beast::flat_buffer buffer;
        for (int attempt = 0; attempt < 2; ++attempt) {
            stream.expires_after(30s);
            http::write(stream, req, ec);
            if (!ec) http::read(stream, buffer, res, ec);
            if (!ec) break;
            connect();
        }
        nlohmann::json reply = nlohmann::json::parse(res.body(), nullptr, false);
        if (ec || !reply.is_object() || reply.value("status", 0) != 200 ||
            !reply.contains("token")) {
            ++errors;
            continue;
        }
        tokens.push_back(reply["token"].get<std::string>());
    }
    return tokens;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentileMs(std::vector<std::uint32_t>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k] / 1000.0;
}

struct Plan {
    tcp::endpoint server;
    std::string host;
    std::vector<asio::ip::address> sources;  // round robin over the players
    int threads = 1;
    int seconds = 10;
    int drain = 50;
    std::chrono::milliseconds ramp{0};
};

// What one worker reports back, followed by its echo samples.
struct Outcome {
    double elapsed = 0;
    double cpu = 0;
    std::uint64_t messages = 0;
    std::uint64_t battles = 0;
    std::uint64_t errors = 0;
    std::uint64_t redirects = 0;
    double clockLateP99Ms = 0;
    std::uint64_t samples = 0;
};

// Progress marks a worker writes before its outcome.
constexpr char steadyMark = 'S';
constexpr char drainingMark = 'D';

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Plays `tokens` (whose first one is the run's player `first`) and writes the marks and the
// outcome to `out`.
void play(const Plan& plan, const std::vector<std::string>& tokens, std::size_t first,
          std::size_t total, int out) {
    loadgen::Totals totals;
    std::vector<std::unique_ptr<loadgen::Lane>> lanes;
    for (int t = 0; t < plan.threads; ++t)
        lanes.push_back(std::make_unique<loadgen::Lane>());
    // Connections open over a short ramp so that the server's accept queue is not flooded at
    // once; pairs start together, so that they tend to meet each other.
    std::vector<std::unique_ptr<asio::steady_timer>> starts;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        loadgen::Lane& lane = *lanes[i % lanes.size()];
        const std::size_t n = first + i;
        auto p = std::make_shared<loadgen::LoadPlayer>(
            lane, plan.server,
            plan.sources.empty() ? asio::ip::address{} : plan.sources[n % plan.sources.size()],
            plan.host, tokens[i], totals);
        lane.add(p);
        auto timer = std::make_unique<asio::steady_timer>(lane.context());
        timer->expires_after(plan.ramp * static_cast<long>(n / 2 * 2) /
                             static_cast<long>(std::max<std::size_t>(1, total)));
        timer->async_wait([p](boost::system::error_code ec) {
            if (!ec) p->start();
        });
        starts.push_back(std::move(timer));
    }
    const auto began = Clock::now();
    const double cpuBefore = cpuSeconds();
    std::vector<std::thread> runners;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& lane : lanes) {
        guards.emplace_back(lane->context().get_executor());
        lane->startClock();
    }
    for (auto& lane : lanes)
        runners.emplace_back([&lane] { lane->context().run(); });

    const auto lastSearch = began + plan.ramp + std::chrono::seconds(plan.seconds);
    // Steady once everyone is in (or half the playing time has gone), two seconds later.
    const auto halfway = began + plan.ramp + std::chrono::seconds(plan.seconds) / 2;
    while (totals.joined < static_cast<int>(tokens.size()) && Clock::now() < halfway)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_until(std::min(lastSearch, Clock::now() + 2s));
    writeAll(out, &steadyMark, 1);
    std::this_thread::sleep_until(lastSearch);
    writeAll(out, &drainingMark, 1);
    totals.searching = false;
    // Battles under way are played to their end, within the longest a battle can take.
    const auto lastCall = Clock::now() + std::chrono::seconds(plan.drain);
    while (totals.inBattle > 0 && Clock::now() < lastCall)
        std::this_thread::sleep_for(100ms);

    Outcome outcome;
    outcome.elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    outcome.cpu = cpuSeconds() - cpuBefore;
    for (auto& lane : lanes)
        asio::post(lane->context(), [&lane] { lane->finish(); });
    guards.clear();
    std::this_thread::sleep_for(500ms);  // lets the closes run; then whatever lingers is cut
    for (auto& lane : lanes)
        lane->context().stop();
    for (auto& r : runners)
        r.join();

    std::vector<std::uint32_t> echo, late;
    for (auto& lane : lanes) {
        echo.insert(echo.end(), lane->echoMicros.begin(), lane->echoMicros.end());
        late.insert(late.end(), lane->clockLateMicros.begin(), lane->clockLateMicros.end());
        outcome.messages += lane->messages;
    }
    outcome.clockLateP99Ms = percentileMs(late, 0.99);
    outcome.battles = totals.battles;
    outcome.errors = totals.errors;
    outcome.redirects = totals.redirects;
    outcome.samples = echo.size();
    writeAll(out, &outcome, sizeof outcome);
    writeAll(out, echo.data(), echo.size() * sizeof(std::uint32_t));
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::size_t players = 0;
    std::string got;  // marks, then the outcome
    bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string serverUrl;
    int players = 2;
    int seconds = 10;
    int threads = 2;
    int processes = 1;
    int sourceAddresses = 0;
    int drain = 50;
    CLI::App cli{"loadgen: plays many players against a Quorvi server"};
    cli.add_option("--server", serverUrl, "The server, http://HOST:PORT")->required();
    cli.add_option("--players", players, "Players, played in pairs")->check(CLI::Range(2, 100000));
    cli.add_option("--seconds", seconds, "How long new battles are started")
        ->check(CLI::Range(1, 3600));
    cli.add_option("--threads", threads, "Client threads, over all processes")
        ->check(CLI::Range(1, 256));
    cli.add_option("--processes", processes,
                   "Worker processes (raised when one could not hold its share of sockets)")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    cli.add_option("--source-addresses", sourceAddresses,
                   "Loopback addresses to connect from, 127.0.0.1 and up, so that ephemeral "
                   "ports do not run out (0: one per 20,000 players)")
        ->check(CLI::Range(0, 250))
        ->capture_default_str();
    cli.add_option("--drain", drain, "Seconds to let running battles end afterwards")
        ->check(CLI::Range(0, 120))
        ->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    auto target = parseServer(serverUrl);
    if (!target) {
        std::cerr << "loadgen: --server must look like http://HOST:PORT\n";
        return 2;
    }
    // Every player is a socket; each process keeps a reserve for everything else.
    const rlim_t files = raiseFileLimit();
    const long perProcess = std::max<long>(2, static_cast<long>(files) - 64) / 2 * 2;
    const int needed = static_cast<int>((players + perProcess - 1) / perProcess);
    if (needed > processes) {
        std::cerr << "loadgen: " << needed << " processes, as one may open " << files << " files\n";
        processes = needed;
    }
    processes = std::min(processes, players / 2);

    Plan plan;
    plan.host = target->host;
    plan.seconds = seconds;
    plan.drain = drain;
    try {
        asio::io_context resolverContext;
        plan.server = *tcp::resolver(resolverContext).resolve(target->host, target->port).begin();
    } catch (const std::exception& e) {
        std::cerr << "loadgen: " << e.what() << "\n";
        return 1;
    }
    if (plan.server.address().is_loopback() && plan.server.address().is_v4()) {
        const int count = sourceAddresses > 0 ? sourceAddresses : (players + 19999) / 20000;
        for (int i = 0; i < count; ++i)
            plan.sources.push_back(asio::ip::make_address_v4(0x7f000001u + i));
    }

    std::mt19937 rng(std::random_device{}());
    std::string tag;
    for (int i = 0; i < 4; ++i)
        tag += "abcdefghijklmnopqrstuvwxyz"[rng() % 26];

    // Registration, on keep-alive connections side by side.
    std::atomic<std::uint64_t> registrationErrors{0};
    std::vector<std::string> tokens;
    {
        const auto began = Clock::now();
        const int workers = std::min(32, players);
        std::vector<std::vector<std::string>> parts(workers);
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w) {
            pool.emplace_back([&, w] {
                const int from = players * w / workers, to = players * (w + 1) / workers;
                parts[w] = registerRange(*target, tag, from, to, registrationErrors);
            });
        }
        for (auto& t : pool)
            t.join();
        for (auto& p : parts)
            tokens.insert(tokens.end(), p.begin(), p.end());
        std::fprintf(stderr, "loadgen: %zu accounts registered in %.1f s\n", tokens.size(),
                     std::chrono::duration<double>(Clock::now() - began).count());
    }
    plan.ramp = std::chrono::milliseconds(std::min<int>(10000, 1 + tokens.size() / 2));
    plan.threads = std::max(1, (threads + processes - 1) / processes);

    // Drivers measure the server's CPU from here on, past the registrations.
    std::fprintf(stderr, "loadgen: playing\n");
    std::fflush(stderr);
    std::fflush(stdout);
    std::vector<Worker> workers(processes);
    std::size_t from = 0;
    for (int w = 0; w < processes; ++w) {
        // Shares in pairs, so that the players who start together are in one process.
        const std::size_t to =
            w + 1 == processes ? tokens.size() : tokens.size() * (w + 1) / processes / 2 * 2;
        int fds[2];
        if (::pipe(fds) != 0) {
            std::perror("loadgen: pipe");
            return 1;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("loadgen: fork");
            return 1;
        }
        if (pid == 0) {
            ::close(fds[0]);
            for (int v = 0; v < w; ++v)
                ::close(workers[v].fd);
            const std::vector<std::string> mine(tokens.begin() + from, tokens.begin() + to);
            play(plan, mine, from, tokens.size(), fds[1]);
            ::close(fds[1]);
            std::fflush(stderr);
            ::_exit(0);
        }
        ::close(fds[1]);
        workers[w].pid = pid;
        workers[w].fd = fds[0];
        workers[w].players = to - from;
        from = to;
    }

    // Passes the workers' marks on once all of them made each, and gathers their outcomes.
    bool steady = false, draining = false;
    for (;;) {
        std::vector<pollfd> watched;
        for (auto& w : workers)
            if (!w.done) watched.push_back({w.fd, POLLIN, 0});
        if (watched.empty()) break;
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        for (auto& w : workers) {
            if (w.done) continue;
            pollfd* p = nullptr;
            for (auto& f : watched)
                if (f.fd == w.fd) p = &f;
            if (!p || !(p->revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                w.done = true;
                ::close(w.fd);
            } else {
                w.got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        auto all = [&](std::size_t marks) {
            return std::all_of(workers.begin(), workers.end(),
                               [&](const Worker& w) { return w.got.size() >= marks; });
        };
        if (!steady && all(1)) {
            steady = true;
            std::fprintf(stderr, "loadgen: steady\n");
        }
        if (!draining && all(2)) {
            draining = true;
            std::fprintf(stderr, "loadgen: draining\n");
        }
    }

    std::uint64_t battles = 0, errors = registrationErrors, redirects = 0;
    double messageRate = 0, cpuShare = 0, clockLate = 0;
    std::vector<std::uint32_t> echo;
    for (auto& w : workers) {
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        Outcome o;
        const std::size_t head = 2 + sizeof o;
        if (w.got.size() >= head) std::memcpy(&o, w.got.data() + 2, sizeof o);
        if (w.got.size() < head || w.got.size() != head + o.samples * sizeof(std::uint32_t) ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "loadgen: a worker of " << w.players << " players ended without "
                      << "its results\n";
            errors += w.players;
            continue;
        }
        const std::size_t at = echo.size();
        echo.resize(at + o.samples);
        std::memcpy(echo.data() + at, w.got.data() + head, o.samples * sizeof(std::uint32_t));
        battles += o.battles;
        errors += o.errors;
        redirects += o.redirects;
        messageRate += o.messages / o.elapsed;
        cpuShare += o.cpu / o.elapsed;
        clockLate = std::max(clockLate, o.clockLateP99Ms);
    }
    std::fprintf(stderr, "loadgen: its own tap clock ran late by p99 %.2f ms\n", clockLate);
    const double p50 = percentileMs(echo, 0.50);
    const double p99 = percentileMs(echo, 0.99);
    std::printf(
        "players %d, battles %llu, messages/s %.0f, tap echo p50 %.2f ms, p99 %.2f ms, "
        "errors %llu, loadgen cpu %.0f%%, redirects %llu\n",
        players, static_cast<unsigned long long>(battles), messageRate, p50, p99,
        static_cast<unsigned long long>(errors), 100.0 * cpuShare,
        static_cast<unsigned long long>(redirects));
    return 0;
}
