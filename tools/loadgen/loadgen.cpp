// loadgen: registers N accounts through the web API, then plays them in pairs over the room
// protocol, each tapping eight times a second through whole battles, and ends with one line:
//   players N, battles B, messages/s M, tap echo p50 X ms, p99 Y ms, errors E, loadgen cpu C%
// (C: loadgen's own CPU time over the run, in per cent of one core, so that a run can tell
// whether the generator itself was the limit; spread it with --threads).
// It speaks only to the server it is given, and stops by itself after the set time.

#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <iostream>
#include <mutex>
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

void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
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

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    std::string serverUrl;
    int players = 2;
    int seconds = 10;
    int threads = 2;
    int drain = 50;
    CLI::App cli{"loadgen: plays many players against a Quorvi server"};
    cli.add_option("--server", serverUrl, "The server, http://HOST:PORT")->required();
    cli.add_option("--players", players, "Players, played in pairs")->check(CLI::Range(2, 100000));
    cli.add_option("--seconds", seconds, "How long new battles are started")
        ->check(CLI::Range(1, 3600));
    cli.add_option("--threads", threads, "Client threads")->check(CLI::Range(1, 64));
    cli.add_option("--drain", drain, "Seconds to let running battles end afterwards")
        ->check(CLI::Range(0, 120))
        ->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    auto target = parseServer(serverUrl);
    if (!target) {
        std::cerr << "loadgen: --server must look like http://HOST:PORT\n";
        return 2;
    }
    raiseFileLimit();

    loadgen::Totals totals;
    std::mt19937 rng(std::random_device{}());
    std::string tag;
    for (int i = 0; i < 4; ++i)
        tag += "abcdefghijklmnopqrstuvwxyz"[rng() % 26];

    // Registration, on a few connections side by side.
    std::vector<std::string> tokens;
    {
        const int workers = std::min(16, players);
        std::vector<std::vector<std::string>> parts(workers);
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w) {
            pool.emplace_back([&, w] {
                const int from = players * w / workers, to = players * (w + 1) / workers;
                parts[w] = registerRange(*target, tag, from, to, totals.errors);
            });
        }
        for (auto& t : pool)
            t.join();
        for (auto& p : parts)
            tokens.insert(tokens.end(), p.begin(), p.end());
    }

    asio::io_context resolverContext;
    tcp::endpoint endpoint;
    try {
        endpoint = *tcp::resolver(resolverContext).resolve(target->host, target->port).begin();
    } catch (const std::exception& e) {
        std::cerr << "loadgen: " << e.what() << "\n";
        return 1;
    }

    // Play: each thread runs its share of the players; connections open over a short ramp so
    // that the server's accept queue is not flooded at once.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<std::vector<double>> samples(threads);
    std::vector<std::vector<std::shared_ptr<loadgen::LoadPlayer>>> byThread(threads);
    for (int t = 0; t < threads; ++t)
        contexts.push_back(std::make_unique<asio::io_context>(1));
    const auto ramp = std::chrono::milliseconds(std::min<int>(10000, 1 + tokens.size() / 2));
    std::vector<std::unique_ptr<asio::steady_timer>> starts;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const int t = static_cast<int>(i % threads);
        auto p = std::make_shared<loadgen::LoadPlayer>(*contexts[t], endpoint, target->host,
                                                       tokens[i], totals, samples[t]);
        byThread[t].push_back(p);
        // Pairs start together, so that they tend to meet each other.
        auto timer = std::make_unique<asio::steady_timer>(*contexts[t]);
        timer->expires_after(ramp * static_cast<long>(i / 2 * 2) /
                             static_cast<long>(std::max<std::size_t>(1, tokens.size())));
        timer->async_wait([p](beast::error_code ec) {
            if (!ec) p->start();
        });
        starts.push_back(std::move(timer));
    }
    // Drivers measure the server's CPU from here on, past the registrations.
    std::fprintf(stderr, "loadgen: playing\n");
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = cpuSeconds();
    std::vector<std::thread> runners;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& c : contexts)
        guards.emplace_back(c->get_executor());
    for (auto& c : contexts)
        runners.emplace_back([&c] { c->run(); });

    std::this_thread::sleep_for(ramp + std::chrono::seconds(seconds));
    totals.searching = false;
    // Battles under way are played to their end, within the longest a battle can take.
    const auto lastCall = std::chrono::steady_clock::now() + std::chrono::seconds(drain);
    while (totals.inBattle > 0 && std::chrono::steady_clock::now() < lastCall)
        std::this_thread::sleep_for(100ms);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cpuUsed = cpuSeconds() - cpuBefore;
    for (int t = 0; t < threads; ++t) {
        asio::post(*contexts[t], [&, t] {
            for (auto& p : byThread[t])
                p->stop();
        });
    }
    guards.clear();
    std::this_thread::sleep_for(500ms);  // lets the closes run; then whatever lingers is cut
    for (auto& c : contexts)
        c->stop();
    for (auto& r : runners)
        r.join();

    std::vector<double> all;
    for (auto& s : samples)
        all.insert(all.end(), s.begin(), s.end());
    const double p50 = percentile(all, 0.50);
    const double p99 = percentile(all, 0.99);
    std::printf(
        "players %d, battles %llu, messages/s %.0f, tap echo p50 %.2f ms, p99 %.2f ms, "
        "errors %llu, loadgen cpu %.0f%%\n",
        players, static_cast<unsigned long long>(totals.battles.load()),
        totals.messages.load() / elapsed, p50, p99,
        static_cast<unsigned long long>(totals.errors.load()), 100.0 * cpuUsed / elapsed);
    return 0;
}
