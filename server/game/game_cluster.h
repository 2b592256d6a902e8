#pragma once
// The game server's view of the other nodes of a cluster: where each account's game state lives
// (its home node), one search queue over every node, first come first served, and each node's
// inbox, where the node of a second player tells the waiter's node that its waiter was taken.
// Without a cluster the game server pairs in its own process. Every call may block on the
// shared store for a moment, so the game server makes them off its game threads; each throws
// ClusterUnavailable when that store cannot be reached.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server::online {

class ClusterUnavailable : public std::runtime_error {
public:
    explicit ClusterUnavailable(const std::string& what) : std::runtime_error(what) {}
};

// A search as it waits in the shared queue, and as it travels with its player to another node.
struct ClusterSearch {
    std::string battleId;  // the battle the search will find when somebody takes it
    bool hardMode = false;
    std::vector<int> bought;
    std::vector<int> free;
    std::int64_t sinceMs = 0;  // its start on the wall clock: the queue's order on every node
};

// The waiter's node is told that `second` took its `waiter`'s ticket and is on its way;
// `second` 0: the player who took it is gone, and the waiter searches on at once.
struct Reservation {
    std::string battleId;
    std::int64_t waiter = 0;
    std::int64_t second = 0;
    ClusterSearch secondSearch;  // the second searches on with it when the waiter is gone
};

struct HomeClaim {
    enum class Kind {
        here,       // this node is the account's home (now)
        elsewhere,  // a live node holds it: `url` is where its sessions go
        takenOver,  // `node` held it and died: this node is its home now
    };
    Kind kind = Kind::here;
    std::string node;
    std::string url;
};

struct QueueAnswer {
    enum class Kind {
        queued,   // the ticket waits in the queue
        waiting,  // the account had a ticket already: `battleId` is its battle
        paired,   // the oldest other ticket was taken: its `waiter`, `node`, `url` and battle
        skipped,  // a put-back that found its ticket or taken mark still there
    };
    Kind kind = Kind::queued;
    std::string battleId;
    std::int64_t waiter = 0;
    std::string node;
    std::string url;
};

class GameCluster {
public:
    virtual ~GameCluster() = default;

    virtual const std::string& node() const = 0;

    // At a join: makes this node the account's home unless a live node holds it.
    virtual HomeClaim claimHome(std::int64_t account) = 0;
    // This node keeps nothing of the account any more; a home held by another node stays.
    virtual void releaseHome(std::int64_t account) = 0;
    // After the shared store lost its keys: the home comes back unless another node took it.
    virtual void restoreHome(std::int64_t account) = 0;

    // Settles, by the cluster's claim-once path, the node that held a home taken over (its
    // battles); returns once they are settled, by this node or another.
    virtual void settleDeadNode(const std::string& node) = 0;

    // Takes the oldest ticket of the same mode that is not the account's own, or queues this one.
    virtual QueueAnswer search(std::int64_t account, const ClusterSearch& search) = 0;
    // Puts a search that is still waiting back into the queue with its old place, as a search
    // (so it may pair at once). Unless `force`, only where neither its ticket nor its taken mark
    // is there (the store lost them); `force` clears the taken mark of a reservation that did
    // not come true.
    virtual QueueAnswer restore(std::int64_t account, const ClusterSearch& search, bool force) = 0;
    // Removes the account's ticket: true when it was there or is unknown, false when another
    // node took it (a pairing is on its way).
    virtual bool withdraw(std::int64_t account) = 0;
    // Makes the waiter's node the second's home and tells it the reservation.
    virtual void reserve(const std::string& waiterNode, const Reservation& reservation) = 0;

    // Reads this node's inbox on a thread of its own until stopListening(); `arrived` runs
    // there for each reservation.
    virtual void listen(std::function<void(Reservation)> arrived) = 0;
    virtual void stopListening() = 0;
};

}  // namespace server::online
