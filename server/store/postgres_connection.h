// The thin layer over libpq that the PostgreSQL store runs on: a connection with its prepared
// statements, a result freed with its scope, parameters as text, and the error that says
// whether the transaction may be run again. Used by one thread at a time; no game rule here.
#pragma once

#include <libpq-fe.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "server/store/store_unavailable.h"

namespace server::pg {

// SQLSTATEs after which the same transaction, run again, may well succeed.
bool retryable(std::string_view sqlstate) {
    return sqlstate == "40001" /* serialization_failure */ ||
           sqlstate == "40P01" /* deadlock_detected */;
}

class PgError : public std::runtime_error {
public:
    PgError(const std::string& what, std::string sqlstate, bool connectionLost)
        : std::runtime_error(what), sqlstate(std::move(sqlstate)), connectionLost(connectionLost) {}
    std::string sqlstate;
    bool connectionLost;
};

// One result, freed when it goes out of scope. Values arrive as text.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }

    int rows() const { return PQntuples(r_); }
    bool null(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(r_, row, column),
                           static_cast<size_t>(PQgetlength(r_, row, column)));
    }
    int64_t int64(int row, int column) const {
        const char* v = PQgetvalue(r_, row, column);
        int64_t out = 0;
        std::from_chars(v, v + std::strlen(v), out);
        return out;
    }
    double real(int row, int column) const {
        return std::strtod(PQgetvalue(r_, row, column), nullptr);
    }
    bool boolean(int row, int column) const { return PQgetvalue(r_, row, column)[0] == 't'; }
    int changed() const { return std::atoi(PQcmdTuples(r_)); }

private:
    PGresult* r_;
};

// The values of one statement, as text.
class Params {
public:
    Params& add(std::string_view v) {
        values_.emplace_back(v);
        return *this;
    }
    Params& add(const std::string& v) { return add(std::string_view(v)); }
    Params& add(const char* v) { return add(std::string_view(v)); }
    Params& add(bool v) { return add(v ? "true" : "false"); }
    Params& add(double v) {
        char buf[32];
        auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        return add(std::string_view(buf, static_cast<size_t>(end - buf)));
    }
    template <class Int>
    requires std::is_integral_v<Int> Params& add(Int v) { return add(std::to_string(v)); }

    int size() const { return static_cast<int>(values_.size()); }
    std::vector<const char*> pointers() const {
        std::vector<const char*> out;
        out.reserve(values_.size());
        for (const auto& v : values_)
            out.push_back(v.c_str());
        return out;
    }

private:
    std::vector<std::string> values_;
};

// One libpq connection with its prepared statements, used by one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& conninfo) {
        // A database that does not answer must not hold a request for long; the address may
        // still set its own connect_timeout.
        const char* keys[] = {"connect_timeout", "dbname", "application_name", nullptr};
        const char* values[] = {"5", conninfo.c_str(), "quorvi-server", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            while (!why.empty() && why.back() == '\n')
                why.pop_back();
            throw StoreUnavailable("cannot reach the database: " + why);
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~Connection() {
        if (conn_) PQfinish(conn_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
    PGconn* raw() { return conn_; }

    // A statement without parameters, run as it is (transaction control, migrations).
    Result exec(const char* sql) { return check(PQexec(conn_, sql)); }

    // A statement with parameters, prepared on this connection the first time it is run.
    Result run(const char* sql, const Params& params = {}) {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            std::string name = "q" + std::to_string(prepared_.size());
            check(PQprepare(conn_, name.c_str(), sql, params.size(), nullptr));
            it = prepared_.emplace(sql, std::move(name)).first;
        }
        auto values = params.pointers();
        return check(PQexecPrepared(conn_, it->second.c_str(), params.size(), values.data(),
                                    nullptr, nullptr, 0));
    }

private:
    Result check(PGresult* raw) {
        Result r(raw);
        const auto status = PQresultStatus(raw);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
        std::string why = raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        const bool lost = PQstatus(conn_) != CONNECTION_OK;
        throw PgError(why, state ? state : "", lost);
    }

    PGconn* conn_ = nullptr;
    // Keyed by the text's address: every query run here is a string literal.
    std::unordered_map<const char*, std::string> prepared_;
};

}  // namespace server::pg
