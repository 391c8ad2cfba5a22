/*
 * Chooses one candidate amplicon and one pool for each target, so that pools hold as few strong
 * primer pairs as possible. ScreenCandidatePairs must run first: it bins into levels the pairs
 * between candidates and the pairs within each candidate. ChooseCandidates then builds a Problem
 * and runs one tabu Search per thread. Each Search compares choices by a cost vector whose slots,
 * from most important, are: overlapping targets in one pool, pool pairs by level from the highest,
 * own pairs by level, and penalty. The threads share a stop source, the best cost for progress
 * reports and the first failure. The chosen result is re-scored by EvaluateChoice and can then be
 * summarised per pool or written out as TSV.
 */
#include "core/pools/candidate_choice.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <thread>

#include "core/common/error_codes.hpp"
#include "core/common/quoted_text.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/estimates.hpp"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Penalties count in millionths, so that the search adds whole numbers.
constexpr double kPenaltyUnit = 1e6;

// Rounds to whole millionths: a penalty of 0.1234567 becomes 123457.
std::int64_t PenaltyUnits(double penalty) {
    return static_cast<std::int64_t>(std::llround(penalty * kPenaltyUnit));
}

// Everything a search thread reads and never changes. A choice's cost is a
// vector of slots, the least important first: the penalty, the own levels,
// the pool levels, the overlaps.
struct Problem {
    int targets = 0;
    int candidates = 0;
    int k = 0;
    int levels = 0;                                 // of the pairs in a pool
    int ownLevels = 0;                              // of the candidates' own pairs
    int slots = 0;                                  // 1 + ownLevels + levels + 1
    int maxSize = 0;                                // 0: no limit
    std::vector<int> targetOf;                      // per candidate
    std::vector<std::vector<int>> options;          // per target: its candidates
    std::vector<std::vector<int>> overlapPartners;  // per target
    std::vector<int> spanOrder;                     // targets with spans, by reference and start
    // Per candidate: its links to candidates of other targets at the levels
    // the search keeps counts of, as AmpliconPairs orders them.
    std::vector<std::size_t> linkStart;
    // Holds the links of all candidates back to back. Candidate c's run is links[linkStart[c],
    // linkStart[c + 1]), so linkStart has one entry more than there are candidates.
    std::vector<std::uint32_t> links;
    // Per candidate: its penalty and own pairs, slots 0 .. ownLevels.
    std::vector<std::int64_t> fixed;
    std::vector<std::int64_t> floor;  // no choice is better than this; -1 where unknown

    // Slot layout: 0 is the penalty, 1 to ownLevels are the own levels, then come the pool levels,
    // and the overlaps are last. For example, 3 own levels and 5 pool levels give 10 slots, with
    // pool level 0 at slot 4 and overlaps at slot 9.
    [[nodiscard]] int PoolSlot(int level) const { return 1 + ownLevels + level; }
    [[nodiscard]] int OverlapSlot() const { return slots - 1; }
    [[nodiscard]] std::span<const std::uint32_t> Links(int c) const {
        const auto u = static_cast<std::size_t>(c);
        return {links.data() + linkStart[u], linkStart[u + 1] - linkStart[u]};
    }
    // Candidate c's row of 1 + ownLevels fixed slots: its penalty units, then its own-pair counts
    // per level.
    [[nodiscard]] const std::int64_t* Fixed(int c) const {
        return fixed.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(1 + ownLevels);
    }
};

// Compares lexicographically from the highest slot down to cut, so one more overlap outweighs any
// number of pairs below it. Slots under cut are ignored. Returns -1, 0 or 1.
int Compare(const std::int64_t* x, const std::int64_t* y, int slots, int cut = 0) {
    for (int s = slots - 1; s >= cut; --s)
        if (x[s] != y[s]) return x[s] < y[s] ? -1 : 1;
    return 0;
}

// One thread's search: a tabu search over moves of one target to another
// pool, another candidate or both (and swaps of two targets' pools when the
// size limit binds), restarted from one of its best choices with a kick when
// it stalls.
class Search {
  public:
    // Each thread's seed is mixed from the request seed and the thread index, so threads walk
    // differently. weights_ has at least one level per row, so W stays valid when there are no
    // pool levels.
    Search(const Problem& problem, std::uint64_t seed, int index)
        : p_(problem),
          random_(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index) * 7919u + 1),
          cand_(static_cast<std::size_t>(p_.targets)),
          pool_(static_cast<std::size_t>(p_.targets)),
          sizes_(static_cast<std::size_t>(p_.k), 0),
          weights_(static_cast<std::size_t>(p_.candidates) * static_cast<std::size_t>(p_.k) *
                       static_cast<std::size_t>(std::max(1, p_.levels)),
                   0),
          overlapIn_(static_cast<std::size_t>(p_.targets) * static_cast<std::size_t>(p_.k), 0),
          cost_(static_cast<std::size_t>(p_.slots), 0),
          tabu_(static_cast<std::size_t>(p_.candidates) * static_cast<std::size_t>(p_.k), 0),
          delta_(static_cast<std::size_t>(p_.slots)),
          trial_(static_cast<std::size_t>(p_.slots)),
          swapPart_(static_cast<std::size_t>(p_.slots)),
          partnerAt_(static_cast<std::size_t>(p_.candidates), -1) {
        Start(index);
        Rebuild();
        best_ = cost_;
        bestCand_ = cand_;
        bestPool_ = pool_;
        Focus();
    }

    template <class Done, class Improved>
    void Run(std::int64_t iterationLimit, Done done, Improved improved) {
        // A walk stalls after max(2000, 5 × targets) iterations without a gain above the cut; 1000
        // targets allow 5000.
        const std::int64_t stallLimit = std::max<std::int64_t>(2000, 5 * p_.targets);
        std::int64_t lastGain = 0;
        SaveWalk();
        while (iterationLimit == 0 || iterations_ < iterationLimit) {
            // The stop test runs once every 64 iterations, the first time before any step.
            if ((iterations_ & 63) == 0 && done()) return;
            if (AtFloor()) return;
            ++iterations_;
            Step();
            // A gain counts first over the focused slots, from cut_ up. A tie there still saves
            // the state if the full cost is lower, but only a focused gain resets the stall clock.
            const int walk = Compare(cost_.data(), walkBest_.data(), p_.slots, cut_);
            if (walk < 0 || (walk == 0 && Compare(cost_.data(), walkBest_.data(), p_.slots) < 0)) {
                SaveWalk();
                if (walk < 0) lastGain = iterations_;
            }
            const int focused = Compare(cost_.data(), best_.data(), p_.slots, cut_);
            if (focused < 0 ||
                (focused == 0 && Compare(cost_.data(), best_.data(), p_.slots) < 0)) {
                best_ = cost_;
                bestCand_ = cand_;
                bestPool_ = pool_;
                if (focused < 0) {
                    lastGain = iterations_;
                    kicks_ = 0;
                }
                // A new best can change its highest non-zero slot, so the cut is reset; the
                // callback is then offered the new cost.
                Focus();
                improved(*this);
            } else if (iterations_ - lastGain > stallLimit) {
                // On a stall, the walk's best goes into the elite list before the kick, so later
                // kicks can restart from it.
                Remember();
                Kick();
                SaveWalk();
                lastGain = iterations_;
            }
        }
    }

    [[nodiscard]] bool AtFloor() const {
        // The floor bounds from below every slot it knows. A slot marked -1 can never be matched
        // by a count, so while some levels are untracked this never holds and the search runs to
        // its limit.
        return Compare(best_.data(), p_.floor.data(), p_.slots) <= 0;
    }
    [[nodiscard]] const std::vector<std::int64_t>& best() const { return best_; }
    [[nodiscard]] const std::vector<int>& bestCandidates() const { return bestCand_; }
    [[nodiscard]] const std::vector<int>& bestPools() const { return bestPool_; }
    [[nodiscard]] std::int64_t iterations() const { return iterations_; }

  private:
    // Gives candidate c's counts in a pool, one per pool level: how many links reach c from the
    // chosen candidates placed there, whether c itself is chosen or not. This lets Delta price any
    // candidate in any pool by reading one row.
    std::int32_t* W(int c, int pool) {
        return weights_.data() + (static_cast<std::size_t>(c) * static_cast<std::size_t>(p_.k) +
                                  static_cast<std::size_t>(pool)) *
                                     static_cast<std::size_t>(std::max(1, p_.levels));
    }
    // The number of targets overlapping t that sit in the given pool.
    std::int32_t& O(int t, int pool) {
        return overlapIn_[static_cast<std::size_t>(t) * static_cast<std::size_t>(p_.k) +
                          static_cast<std::size_t>(pool)];
    }
    // With a size limit, a pool takes one more target only while it is below that limit.
    bool Fits(int pool) const {
        return p_.maxSize == 0 || sizes_[static_cast<std::size_t>(pool)] < p_.maxSize;
    }
    int Uniform(int below) {
        return static_cast<int>(random_() % static_cast<std::uint64_t>(below));
    }
    // The iteration until which putting candidate c back into the pool is forbidden; 0 when it is
    // free.
    std::int64_t& Tabu(int c, int pool) {
        return tabu_[static_cast<std::size_t>(c) * static_cast<std::size_t>(p_.k) +
                     static_cast<std::size_t>(pool)];
    }

    // Every thread starts from the first candidates, the pools dealt out in
    // the order of the targets' places, each thread from another pool.
    void Start(int index) {
        std::fill(sizes_.begin(), sizes_.end(), 0);
        std::fill(pool_.begin(), pool_.end(), -1);
        for (int t = 0; t < p_.targets; ++t)
            cand_[static_cast<std::size_t>(t)] = p_.options[static_cast<std::size_t>(t)].front();
        int turn = index;
        // Spanned targets are dealt round robin along each reference, so neighbouring spans start
        // in different pools. With k = 3, thread 1 deals pools 1, 2, 0, 1 and so on. Unspanned
        // targets continue the same turn.
        for (int t : p_.spanOrder) PlaceNear(t, turn++ % p_.k);
        for (int t = 0; t < p_.targets; ++t)
            if (pool_[static_cast<std::size_t>(t)] < 0) PlaceNear(t, turn++ % p_.k);
    }
    // When the turn's pool is full, the smallest pool takes the target. Choose has checked that
    // maxSize × k covers every target, so that pool has room.
    void PlaceNear(int t, int pool) {
        if (!Fits(pool))
            pool =
                static_cast<int>(std::min_element(sizes_.begin(), sizes_.end()) - sizes_.begin());
        pool_[static_cast<std::size_t>(t)] = pool;
        ++sizes_[static_cast<std::size_t>(pool)];
    }

    // Recounts everything from cand_ and pool_. It is needed after any change that does not go
    // through Move.
    void Rebuild() {
        std::fill(weights_.begin(), weights_.end(), 0);
        std::fill(overlapIn_.begin(), overlapIn_.end(), 0);
        std::fill(cost_.begin(), cost_.end(), 0);
        std::fill(sizes_.begin(), sizes_.end(), 0);
        for (int t = 0; t < p_.targets; ++t) {
            const auto u = static_cast<std::size_t>(t);
            ++sizes_[static_cast<std::size_t>(pool_[u])];
            for (std::uint32_t link : p_.Links(cand_[u]))
                ++W(AmpliconPairs::LinkAmplicon(link), pool_[u])[AmpliconPairs::LinkLevel(link)];
            for (int v : p_.overlapPartners[u]) ++O(v, pool_[u]);
        }
        for (int t = 0; t < p_.targets; ++t) {
            const auto u = static_cast<std::size_t>(t);
            const std::int32_t* w = W(cand_[u], pool_[u]);
            for (int l = 0; l < p_.levels; ++l)
                cost_[static_cast<std::size_t>(p_.PoolSlot(l))] += w[l];
            cost_[static_cast<std::size_t>(p_.OverlapSlot())] += O(t, pool_[u]);
        }
        // Overlaps are listed from both targets, and the pool slots are halved the same way, so
        // each is counted once. The fixed slots are added afterwards, so they are not halved.
        for (int s = p_.PoolSlot(0); s < p_.slots; ++s) cost_[static_cast<std::size_t>(s)] /= 2;
        for (int t = 0; t < p_.targets; ++t) {
            const std::int64_t* f = p_.Fixed(cand_[static_cast<std::size_t>(t)]);
            for (int s = 0; s <= p_.ownLevels; ++s) cost_[static_cast<std::size_t>(s)] += f[s];
        }
    }

    // The change of each slot from `cut` up if target t took candidate c and pool q.
    void Delta(int t, int c, int q, std::vector<std::int64_t>& d, int cut) {
        const auto u = static_cast<std::size_t>(t);
        const int c0 = cand_[u];
        const int q0 = pool_[u];
        const std::int32_t* w0 = W(c0, q0);
        const std::int32_t* w1 = W(c, q);
        // Slots under cut keep whatever d held and must not be read. Pool deltas are not halved,
        // because moving one target changes each of its pairs once.
        for (int s = std::max(cut, p_.PoolSlot(0)); s < p_.OverlapSlot(); ++s) {
            const int l = s - p_.PoolSlot(0);
            d[static_cast<std::size_t>(s)] = w1[l] - w0[l];
        }
        // The overlap delta is the overlaps t would meet in q, less those it meets now; it is 0
        // when the pool stays.
        d[static_cast<std::size_t>(p_.OverlapSlot())] = q == q0 ? 0 : O(t, q) - O(t, q0);
        // Fixed slots change only with the candidate, so a move that keeps the candidate gives 0
        // there.
        if (cut <= p_.ownLevels) {
            const std::int64_t* f0 = p_.Fixed(c0);
            const std::int64_t* f1 = p_.Fixed(c);
            for (int s = cut; s <= p_.ownLevels; ++s)
                d[static_cast<std::size_t>(s)] = f1[s] - f0[s];
        }
    }

    void Move(int t, int c, int q) {
        const auto u = static_cast<std::size_t>(t);
        const int c0 = cand_[u];
        const int q0 = pool_[u];
        if (c == c0 && q == q0) return;
        // The delta must be taken before the counts below change, since it reads the old ones.
        Delta(t, c, q, trial_, 0);
        for (int s = 0; s < p_.slots; ++s)
            cost_[static_cast<std::size_t>(s)] += trial_[static_cast<std::size_t>(s)];
        for (std::uint32_t link : p_.Links(c0))
            --W(AmpliconPairs::LinkAmplicon(link), q0)[AmpliconPairs::LinkLevel(link)];
        for (std::uint32_t link : p_.Links(c))
            ++W(AmpliconPairs::LinkAmplicon(link), q)[AmpliconPairs::LinkLevel(link)];
        if (q != q0) {
            for (int v : p_.overlapPartners[u]) {
                --O(v, q0);
                ++O(v, q);
            }
            --sizes_[static_cast<std::size_t>(q0)];
            ++sizes_[static_cast<std::size_t>(q)];
        }
        cand_[u] = c;
        pool_[u] = q;
    }

    // Example: if the highest non-zero slot of the best is a pool level at slot 12 and depth_ is
    // 1, the cut is 11, and lower slots stop steering moves. An all-zero best gives cut 0.
    void Focus() {
        int worst = -1;
        for (int s = p_.slots - 1; s >= 0 && worst < 0; --s)
            if (best_[static_cast<std::size_t>(s)] > 0) worst = s;
        cut_ = std::max(0, worst - depth_);
    }

    // Tells whether the move would take the cost strictly below the best over the focused slots,
    // which lets a tabu move through.
    bool Aspires(const std::vector<std::int64_t>& d) {
        for (int s = p_.slots - 1; s >= cut_; --s) {
            const auto u = static_cast<std::size_t>(s);
            const std::int64_t v = cost_[u] + d[u];
            if (v != best_[u]) return v < best_[u];
        }
        return false;
    }

    // Gives the highest pool or overlap slot still non-zero in the current cost, or -1 when none
    // is.
    [[nodiscard]] int WorstSlot() const {
        for (int s = p_.slots - 1; s > p_.ownLevels; --s)
            if (cost_[static_cast<std::size_t>(s)] > 0) return s;
        return -1;
    }

    // Whether target t has a pair or an overlap in its pool at a weighed slot;
    // below the pool levels every target counts.
    bool Weighed(int t) {
        if (cut_ <= p_.ownLevels) return true;
        const auto u = static_cast<std::size_t>(t);
        if (O(t, pool_[u]) > 0) return true;
        const std::int32_t* w = W(cand_[u], pool_[u]);
        for (int s = cut_; s < p_.OverlapSlot(); ++s)
            if (w[s - p_.PoolSlot(0)] != 0) return true;
        return false;
    }
    // Tells whether target t, in its current pool, is part of a pair or an overlap at that worst
    // slot.
    bool AtWorst(int t, int worst) {
        if (worst < 0) return false;
        const auto u = static_cast<std::size_t>(t);
        if (worst == p_.OverlapSlot()) return O(t, pool_[u]) > 0;
        return W(cand_[u], pool_[u])[worst - p_.PoolSlot(0)] > 0;
    }

    void Step() {
        const int slots = p_.slots;
        bool have = false;
        int ties = 0;
        int moveT = -1, moveC = -1, moveQ = -1, swapT = -1;
        // Keeps the move with the lowest delta over the focused slots. Equal ones are taken by
        // reservoir sampling: the n-th tie replaces the held move with chance 1/(n + 1), so each
        // tied move ends up chosen with equal chance.
        auto consider = [&](int t, int c, int q, int other) {
            const int order = have ? Compare(trial_.data(), delta_.data(), slots, cut_) : -1;
            if (order > 0) return;
            // A move is tabu when its candidate and pool are. For a swap, it is also tabu when the
            // partner's candidate would return to t's pool. A tabu move still passes if it
            // aspires.
            const bool tabu =
                Tabu(c, q) > iterations_ ||
                (other >= 0 && Tabu(cand_[static_cast<std::size_t>(other)],
                                    pool_[static_cast<std::size_t>(t)]) > iterations_);
            if (tabu && !Aspires(trial_)) return;
            if (order == 0) {
                if (Uniform(++ties + 1) != 0) return;
            } else {
                ties = 0;
            }
            have = true;
            delta_.swap(trial_);
            moveT = t;
            moveC = c;
            moveQ = q;
            swapT = other;
        };
        const int worst = WorstSlot();
        int critical = 0;
        int weighedCount = 0;
        // Example: 960 targets weighed in the last step give a stride of 10. Only targets with (t
        // + offset) divisible by 10 are then tried, plus every target at the worst slot. The
        // random offset changes which tenth is tried.
        const int stride = std::max(1, weighed_ / kSampled);
        const int offset = stride > 1 ? Uniform(stride) : 0;
        for (int t = 0; t < p_.targets; ++t) {
            if (!Weighed(t)) continue;
            ++weighedCount;
            if (AtWorst(t, worst)) {
                ++critical;
            } else if (stride > 1 && (t + offset) % stride != 0) {
                continue;
            }
            const auto u = static_cast<std::size_t>(t);
            // Each target tried prices every one of its candidates in every pool with room, its
            // own pool included.
            for (int c : p_.options[u]) {
                for (int q = 0; q < p_.k; ++q) {
                    if (c == cand_[u] && q == pool_[u]) continue;
                    if (q != pool_[u] && !Fits(q)) continue;
                    Delta(t, c, q, trial_, cut_);
                    consider(t, c, q, -1);
                }
            }
        }
        weighed_ = weighedCount;
        // Swaps are sought only under a size limit, and only while something remains at a pool or
        // overlap slot.
        if (p_.maxSize > 0 && worst >= 0) SampleSwaps(worst, consider);
        if (!have) return;
        const auto u = static_cast<std::size_t>(moveT);
        const int c0 = cand_[u];
        const int q0 = pool_[u];
        // The tabu tenure grows with the number of targets at the worst slot: 20 of them among
        // 1000 targets add 12 to a base of 8 to 17.
        const std::int64_t tenure = 8 + Uniform(10) + std::min(critical, p_.targets / 4) * 3 / 5;
        // A swap moves each target to the other's pool, keeping its candidate, and forbids both
        // returns.
        if (swapT >= 0) {
            Move(moveT, c0, moveQ);
            Move(swapT, cand_[static_cast<std::size_t>(swapT)], q0);
            Tabu(c0, q0) = iterations_ + tenure;
            Tabu(cand_[static_cast<std::size_t>(swapT)], moveQ) = iterations_ + tenure;
            return;
        }
        Move(moveT, moveC, moveQ);
        // Only the moved target's previous candidate and pool become tabu.
        Tabu(c0, q0) = iterations_ + tenure;
    }

    // Swaps of a target at the worst level with every target of another
    // pool, each keeping its candidate: the only way on when pools are full.
    template <class Consider>
    void SampleSwaps(int worst, Consider& consider) {
        const int slots = p_.slots;
        // Makes two tries, each picking a target at the worst slot with up to 32 random probes. A
        // try whose probes all miss ends the sampling.
        for (int tries = 0; tries < 2; ++tries) {
            int a = -1;
            for (int probe = 0; probe < 32 && a < 0; ++probe) {
                const int t = Uniform(p_.targets);
                if (AtWorst(t, worst)) a = t;
            }
            if (a < 0) return;
            const int ca = cand_[static_cast<std::size_t>(a)];
            const int pa = pool_[static_cast<std::size_t>(a)];
            const auto links = p_.Links(ca);
            // Maps each linked candidate to its first position in a's links, since links to one
            // candidate lie side by side. Walking backwards leaves the lowest position.
            for (std::size_t i = links.size(); i-- > 0;)
                partnerAt_[static_cast<std::size_t>(AmpliconPairs::LinkAmplicon(links[i]))] =
                    static_cast<int>(i);
            for (int b = 0; b < p_.targets; ++b) {
                const auto ub = static_cast<std::size_t>(b);
                const int pb = pool_[ub];
                if (pb == pa) continue;
                const int cb = cand_[ub];
                Delta(a, ca, pb, trial_, cut_);
                // Each half prices its own target's move with the other still in place, so each
                // counts the other as a new partner. The corrections below take 2 off per shared
                // link and per overlap.
                Delta(b, cb, pa, swapPart_, cut_);
                for (int s = cut_; s < slots; ++s)
                    trial_[static_cast<std::size_t>(s)] += swapPart_[static_cast<std::size_t>(s)];
                // The pair itself ends apart as it began.
                if (const int at = partnerAt_[static_cast<std::size_t>(cb)]; at >= 0)
                    for (auto i = static_cast<std::size_t>(at);
                         i < links.size() && AmpliconPairs::LinkAmplicon(links[i]) == cb; ++i) {
                        const int s = p_.PoolSlot(AmpliconPairs::LinkLevel(links[i]));
                        if (s >= cut_) trial_[static_cast<std::size_t>(s)] -= 2;
                    }
                for (int v : p_.overlapPartners[static_cast<std::size_t>(a)])
                    if (v == b) trial_[static_cast<std::size_t>(p_.OverlapSlot())] -= 2;
                consider(a, ca, pb, b);
            }
            // Resets the marks, so partnerAt_ is all -1 for the next use.
            for (std::uint32_t link : links)
                partnerAt_[static_cast<std::size_t>(AmpliconPairs::LinkAmplicon(link))] = -1;
        }
    }

    // Holds the best state of the current walk since the last kick.
    void SaveWalk() {
        walkBest_ = cost_;
        walkCand_ = cand_;
        walkPool_ = pool_;
    }

    // Keeps the elite sorted by full cost, at most kElite of them. An exact repeat is skipped, and
    // a state worse than every entry of a full list is dropped.
    void Remember() {
        auto place = elite_.begin();
        for (; place != elite_.end(); ++place) {
            const int order = Compare(walkBest_.data(), place->cost.data(), p_.slots);
            if (order == 0 && place->cand == walkCand_ && place->pool == walkPool_) return;
            if (order < 0) break;
        }
        if (place == elite_.end() && elite_.size() >= kElite) return;
        elite_.insert(place, Elite{walkBest_, walkCand_, walkPool_});
        if (elite_.size() > kElite) elite_.pop_back();
    }

    // A restart from the best choice or one of the elite: some targets of the
    // pairs that count most take another pool or candidate, the more the
    // longer no restart has paid; going back is tabu for a while. Now and
    // then a fresh start with candidates drawn at random.
    void Kick() {
        ++kicks_;
        // The focus drops zero or one slot below the worst one, at random.
        depth_ = Uniform(2);
        Focus();
        std::fill(tabu_.begin(), tabu_.end(), 0);
        // Kicks 5, 11, 17 and so on restart from random candidates and random pools instead.
        if (kicks_ % 6 == 5) {
            std::fill(sizes_.begin(), sizes_.end(), 0);
            for (int t = 0; t < p_.targets; ++t) {
                const auto& opts = p_.options[static_cast<std::size_t>(t)];
                cand_[static_cast<std::size_t>(t)] =
                    opts[static_cast<std::size_t>(Uniform(static_cast<int>(opts.size())))];
                pool_[static_cast<std::size_t>(t)] = -1;
            }
            for (int t = 0; t < p_.targets; ++t) PlaceNear(t, Uniform(p_.k));
            Rebuild();
            return;
        }
        const Elite* base = nullptr;
        // Two times in three the base comes from the elite, where the smaller of two draws favours
        // its better entries. Otherwise the base is the best choice.
        if (!elite_.empty() && Uniform(3) != 0) {
            const int i = std::min(Uniform(static_cast<int>(elite_.size())),
                                   Uniform(static_cast<int>(elite_.size())));
            base = &elite_[static_cast<std::size_t>(i)];
        }
        cand_ = base ? base->cand : bestCand_;
        pool_ = base ? base->pool : bestPool_;
        Rebuild();
        // Example: 400 targets give a step of 10. On the third kick since the last gain, that
        // makes 1 + (0 to 9) + 30 moves, capped at max(24, 40) = 40.
        const int step = std::max(2, p_.targets / 40);
        const int moves =
            std::min(1 + Uniform(step) + step * (kicks_ % 12), std::max(24, p_.targets / 10));
        const std::int64_t tenure = 10 + Uniform(std::max(10, moves));
        for (int m = 0; m < moves; ++m) {
            int t = -1;
            // Makes up to 24 probes. A weighed target is taken with chance 3/4 at each probe that
            // finds one; otherwise the first probe's target is used.
            for (int probe = 0; probe < 24; ++probe) {
                const int v = Uniform(p_.targets);
                if (t < 0) t = v;
                if (Weighed(v) && Uniform(4) != 0) {
                    t = v;
                    break;
                }
            }
            const auto u = static_cast<std::size_t>(t);
            const auto& opts = p_.options[u];
            const int c = opts[static_cast<std::size_t>(Uniform(static_cast<int>(opts.size())))];
            const int q = Uniform(p_.k);
            // A move into a full pool is skipped, not retried.
            if (q != pool_[u] && !Fits(q)) continue;
            const int c0 = cand_[u];
            const int q0 = pool_[u];
            Move(t, c, q);
            Tabu(c0, q0) = iterations_ + tenure;
        }
    }

    const Problem& p_;
    std::mt19937_64 random_;
    std::vector<int> cand_;  // per target: its candidate
    std::vector<int> pool_;  // per target: its pool
    // Targets per pool.
    std::vector<int> sizes_;
    std::vector<std::int32_t> weights_;    // per candidate and pool: its pairs there, per level
    std::vector<std::int32_t> overlapIn_;  // per target and pool: overlapping targets there
    // The current cost, in the slot layout of Problem.
    std::vector<std::int64_t> cost_;
    std::vector<std::int64_t> tabu_;  // per candidate and pool: taking it again is tabu until
    // The delta of the move Step currently holds.
    std::vector<std::int64_t> delta_;
    // Scratch delta of the move being priced.
    std::vector<std::int64_t> trial_;
    // The second target's half of a swap delta.
    std::vector<std::int64_t> swapPart_;
    // Per candidate: its first position in the links SampleSwaps is walking, or -1.
    std::vector<int> partnerAt_;
    // The best cost this search has found since it started, with its candidates and pools below.
    std::vector<std::int64_t> best_;
    std::vector<int> bestCand_;
    std::vector<int> bestPool_;
    std::vector<std::int64_t> walkBest_;
    std::vector<int> walkCand_;
    std::vector<int> walkPool_;
    struct Elite {
        std::vector<std::int64_t> cost;
        std::vector<int> cand;
        std::vector<int> pool;
    };
    static constexpr std::size_t kElite = 8;
    std::vector<Elite> elite_;
    int kicks_ = 0;
    // Targets weighed in the last Step; sets the next sampling stride.
    int weighed_ = 0;
    static constexpr int kSampled = 96;
    std::int64_t iterations_ = 0;
    // Lowest slot that move comparisons look at.
    int cut_ = 0;
    // How many slots below the worst one stay focused.
    int depth_ = 1;
};

// The lowest pool level to keep counts of: every level while a candidate has
// a few hundred links on average, else the fewest levels from the top past
// that (as the split does: the lowest levels decide nothing on rich panels
// yet make every move dearer).
int TrackedLevel(const AmpliconPairs& pairs) {
    // Example: 1000 candidates allow 512000 links. With 10 levels, a sum that first passes that at
    // level 8 gives min(9, 7) = 7, so levels 7 to 9 are kept. The top three levels are always
    // kept.
    constexpr std::int64_t kLinksPerCandidate = 512;
    std::vector<std::int64_t> perLevel(static_cast<std::size_t>(pairs.levels()), 0);
    for (int a = 0; a < pairs.amplicons(); ++a)
        for (std::uint32_t link : pairs.Links(a))
            ++perLevel[static_cast<std::size_t>(AmpliconPairs::LinkLevel(link))];
    const std::int64_t most = kLinksPerCandidate * std::max(1, pairs.amplicons());
    std::int64_t sum = 0;
    for (int level = pairs.levels() - 1; level >= 0; --level) {
        sum += perLevel[static_cast<std::size_t>(level)];
        if (sum > most) return std::min(level + 1, std::max(0, pairs.levels() - 3));
    }
    return 0;
}

// Example: eight targets give "a, b, c, d, e, f and 2 more", and three give "a, b and c", each
// name quoted.
std::string TargetList(const CandidateSet& set, std::span<const int> which) {
    constexpr std::size_t kShown = 6;
    std::string out;
    for (std::size_t i = 0; i < which.size() && i < kShown; ++i) {
        if (i > 0) out += i + 1 == which.size() ? " and " : ", ";
        out += QuoteFound(set.targets[static_cast<std::size_t>(which[i])].name);
    }
    if (which.size() > kShown) out += fmt::format(" and {} more", which.size() - kShown);
    return out;
}

// K + 1 targets that all overlap one another, or nothing.
std::optional<std::vector<int>> OverlapClique(const CandidateSet& set, int pools) {
    struct Event {
        const std::string* reference;
        std::int64_t at;
        int kind;  // 0: an end, 1: a start (ends first: ends are exclusive)
        int target;
    };
    std::vector<Event> events;
    for (int t = 0; t < static_cast<int>(set.targets.size()); ++t) {
        const CandidateTarget& target = set.targets[static_cast<std::size_t>(t)];
        if (!target.hasSpan()) continue;
        events.push_back({&target.reference, target.start, 1, t});
        events.push_back({&target.reference, target.end, 0, t});
    }
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (*x.reference != *y.reference) return *x.reference < *y.reference;
        if (x.at != y.at) return x.at < y.at;
        if (x.kind != y.kind) return x.kind < y.kind;
        return x.target < y.target;
    });
    std::vector<int> open;
    for (const Event& e : events) {
        if (e.kind == 0) {
            // Ends sort before starts at the same point, so spans that only touch are never open
            // together.
            open.erase(std::find(open.begin(), open.end(), e.target));
            continue;
        }
        open.push_back(e.target);
        // Every open span contains the point where the last one started, so more open spans than
        // pools all overlap one another.
        if (static_cast<int>(open.size()) > pools) {
            std::sort(open.begin(), open.end());
            return open;
        }
    }
    return std::nullopt;
}

Result<CandidatePairs> ScreenCandidates(const CandidateSet& set, const PairScreenOptions& options,
                                        std::stop_token stop) {
    AmpliconSet asAmplicons;
    // Each candidate is screened as an amplicon named "target/label", so ScreenAmpliconPairs finds
    // links between candidates, indexed by candidate.
    for (const Candidate& c : set.candidates) {
        Amplicon a;
        a.name = set.targets[static_cast<std::size_t>(c.target)].name + "/" + c.label;
        a.primers = c.primers;
        asAmplicons.amplicons.push_back(std::move(a));
    }
    asAmplicons.ampliconOf = set.candidateOf;
    auto links = ScreenAmpliconPairs(set.primers, asAmplicons, options, stop);
    if (!links) return links.error();
    CandidatePairs out;
    out.links = std::move(*links);

    // Each candidate's own pairs: a few per candidate, so a scanner of its own.
    const bool byDeltaG = options.measure == PairMeasure::DeltaG;
    const float kelvin = KelvinOf(options.celsius);
    std::vector<std::vector<int>> values(set.candidates.size());
    std::vector<Hit> hits;
    for (std::size_t c = 0; c < set.candidates.size(); ++c) {
        // Stopping is checked once per candidate here and is also passed to each row scan.
        if (stop.stop_requested())
            return Error{kPairScreenStopped, "the screen of the primer pairs was stopped"};
        PrimerList own;
        for (int p : set.candidates[c].primers) {
            own.names.push_back(set.primers.names[static_cast<std::size_t>(p)]);
            own.sequences.push_back(set.primers.sequences[static_cast<std::size_t>(p)]);
        }
        const auto scanner = MakeDimerScanner(options.engine, own, options.threshold);
        for (int i = 0; i < own.count(); ++i) {
            hits.clear();
            scanner->ScanRow(i, hits, stop);
            int lastPartner = -1;
            for (const Hit& hit : hits) {
                const int partner = hit.first == i ? hit.second : hit.first;
                // With dG, the value is minus its floor, so stronger pairs get larger values: -8.3
                // gives 9 and -5.1 gives 6.
                const int value = byDeltaG ? -static_cast<int>(std::floor(
                                                 DuplexDeltaG(hit.paired, options.naMolar, kelvin)))
                                           : hit.score;
                // Hits for one partner that come one after another merge into one pair at their
                // strongest value.
                if (partner == lastPartner) {
                    values[c].back() = std::max(values[c].back(), value);
                } else {
                    values[c].push_back(value);
                    lastPartner = partner;
                }
            }
        }
    }
    int low = 0;
    int high = 0;
    bool any = false;
    for (const auto& list : values)
        for (int v : list) {
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    // Keeps at most 255 levels, so each fits a byte; weaker values clamp to level 0. Example:
    // values 6 to 9 give low 6, four levels, and for dG an ownBase of -6.
    low = std::max(low, high - 254);
    out.ownLevels = any ? high - low + 1 : 0;
    out.ownBase = byDeltaG ? -low : low;
    out.own.resize(set.candidates.size());
    for (std::size_t c = 0; c < values.size(); ++c)
        for (int v : values[c])
            out.own[c].push_back(static_cast<std::uint8_t>(std::max(0, v - low)));
    return out;
}

Result<ChoiceResult> Choose(const CandidateSet& set, const CandidatePairs& pairs,
                            const ChoiceRequest& request,
                            const std::function<void(const ChoiceProgress&)>& progress,
                            std::stop_token stop) {
    const auto started = Clock::now();
    const int n = static_cast<int>(set.targets.size());
    const int k = request.pools;
    // A zero or negative pool count is refused before anything is built.
    if (k < 1) return Error{kBadPoolCount, fmt::format("{} pools: at least one is needed", k)};
    if (n == 0) return Error{kNoCandidates, "no target to choose for"};
    for (const CandidateTarget& t : set.targets)
        if (t.candidates.empty())
            return Error{kNoCandidates,
                         fmt::format("no candidates for target {}", QuoteFound(t.name))};
    // The product is taken in 64 bits. Example: 10 targets in 3 pools of at most 3 fail, since 9 <
    // 10.
    if (request.maxSize > 0 && static_cast<std::int64_t>(request.maxSize) * k < n)
        return Error{kPoolsTooSmall, fmt::format("{} targets do not fit in {} pool{} of at most {}",
                                                 n, k, k == 1 ? "" : "s", request.maxSize)};
    // More targets overlapping at one point than there are pools means no choice can keep them
    // apart.
    if (auto clique = OverlapClique(set, k))
        return Error{kOverlapsUnavoidable,
                     fmt::format("targets {} overlap one another: they need {} pools, not {}",
                                 TargetList(set, *clique), clique->size(), k)};

    Problem problem;
    problem.targets = n;
    problem.candidates = static_cast<int>(set.candidates.size());
    problem.k = k;
    problem.levels = pairs.links.levels();
    problem.ownLevels = pairs.ownLevels;
    problem.slots = 1 + problem.ownLevels + problem.levels + 1;
    problem.maxSize = request.maxSize;
    for (const Candidate& c : set.candidates) problem.targetOf.push_back(c.target);
    for (const CandidateTarget& t : set.targets) problem.options.push_back(t.candidates);
    const auto overlaps = OverlappingTargets(set);
    problem.overlapPartners.resize(static_cast<std::size_t>(n));
    for (const auto& [a, b] : overlaps) {
        problem.overlapPartners[static_cast<std::size_t>(a)].push_back(b);
        problem.overlapPartners[static_cast<std::size_t>(b)].push_back(a);
    }
    for (int t = 0; t < n; ++t)
        if (set.targets[static_cast<std::size_t>(t)].hasSpan()) problem.spanOrder.push_back(t);
    // The sort is stable, so equal starts keep target order and every thread deals the same
    // sequence.
    std::stable_sort(problem.spanOrder.begin(), problem.spanOrder.end(), [&](int x, int y) {
        const CandidateTarget& a = set.targets[static_cast<std::size_t>(x)];
        const CandidateTarget& b = set.targets[static_cast<std::size_t>(y)];
        if (a.reference != b.reference) return a.reference < b.reference;
        return a.start < b.start;
    });
    const int tracked = TrackedLevel(pairs.links);
    problem.linkStart.push_back(0);
    // Links to candidates of the same target are dropped, since a target holds one candidate at a
    // time; this also keeps a target's own alternatives out of its counts. Levels below the
    // tracked one are dropped too.
    for (int c = 0; c < problem.candidates; ++c) {
        for (std::uint32_t link : pairs.links.Links(c)) {
            const int d = AmpliconPairs::LinkAmplicon(link);
            if (problem.targetOf[static_cast<std::size_t>(d)] !=
                    problem.targetOf[static_cast<std::size_t>(c)] &&
                AmpliconPairs::LinkLevel(link) >= tracked)
                problem.links.push_back(link);
        }
        problem.linkStart.push_back(problem.links.size());
    }
    const int fixedSlots = 1 + problem.ownLevels;
    problem.fixed.assign(
        static_cast<std::size_t>(problem.candidates) * static_cast<std::size_t>(fixedSlots), 0);
    for (int c = 0; c < problem.candidates; ++c) {
        std::int64_t* f = problem.fixed.data() +
                          static_cast<std::size_t>(c) * static_cast<std::size_t>(fixedSlots);
        // f[0] is the penalty in units, and own-pair level l is counted in f[1 + l].
        f[0] = PenaltyUnits(set.candidates[static_cast<std::size_t>(c)].penalty);
        for (std::uint8_t level : pairs.own[static_cast<std::size_t>(c)]) ++f[1 + level];
    }
    // No choice beats the best candidate of every target, alone in its pool.
    problem.floor.assign(static_cast<std::size_t>(problem.slots), 0);
    // For each target, the least fixed row in the search's own order is added: own levels first,
    // then penalty. Pool and overlap slots stay 0.
    for (int t = 0; t < n; ++t) {
        const std::int64_t* least = nullptr;
        for (int c : problem.options[static_cast<std::size_t>(t)]) {
            const std::int64_t* f = problem.Fixed(c);
            if (!least || Compare(f, least, fixedSlots) < 0) least = f;
        }
        for (int s = 0; s < fixedSlots; ++s) problem.floor[static_cast<std::size_t>(s)] += least[s];
    }
    for (int l = 0; l < tracked; ++l)
        problem.floor[static_cast<std::size_t>(problem.PoolSlot(l))] = -1;  // not known

    // Uses the requested thread count, or else the hardware's, and never fewer than one.
    unsigned threads =
        request.threads != 0 ? request.threads : std::max(1u, std::thread::hardware_concurrency());
    std::stop_source finish;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::vector<std::int64_t>> shared;
    std::atomic<std::int64_t> moves{0};
    unsigned running = 0;
    std::exception_ptr failure;
    // The deadline counts from the start of Choose, with a negative time limit read as 0.
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(std::max(0.0, request.seconds)));
    // Each Search is built inside its thread, so the starts and first counts run in parallel. A
    // slot stays empty for a thread that never started.
    std::vector<std::optional<Search>> searches(threads);
    auto run = [&](unsigned t) {
        Search& search = searches[t].emplace(problem, request.seed, static_cast<int>(t));
        std::int64_t counted = 0;
        // Besides the stop test, done adds the iterations since its last call to the shared count
        // that progress reads.
        auto done = [&] {
            moves += search.iterations() - counted;
            counted = search.iterations();
            return finish.stop_requested() || stop.stop_requested() || Clock::now() >= deadline;
        };
        // improved keeps, under the mutex, the best cost any thread has offered; it is used only
        // for progress reports.
        auto improved = [&](const Search& s) {
            std::lock_guard lock(mutex);
            if (!shared || Compare(s.best().data(), shared->data(), problem.slots) < 0)
                shared = s.best();
        };
        improved(search);
        search.Run(request.iterations, done, improved);
        moves += search.iterations() - counted;
        // One thread at the floor ends all of them, since no better choice exists.
        if (search.AtFloor()) finish.request_stop();
    };
    // Any exception stops every thread. The first one is kept, to be rethrown after all have
    // finished.
    auto work = [&](unsigned t) {
        std::exception_ptr failed;
        try {
            run(t);
        } catch (...) {
            failed = std::current_exception();
            finish.request_stop();
        }
        std::lock_guard lock(mutex);
        if (failed && !failure) failure = failed;
        --running;
        changed.notify_all();
    };
    // What the progress shows: the slots as an objective, the lowest pool
    // levels (not tracked) left at 0.
    auto toObjective = [&](const std::vector<std::int64_t>& cost) {
        ChoiceObjective o;
        o.penalty = static_cast<double>(cost[0]) / kPenaltyUnit;
        o.own.assign(cost.begin() + 1, cost.begin() + 1 + problem.ownLevels);
        o.pools.counts.assign(cost.begin() + problem.PoolSlot(0),
                              cost.begin() + problem.OverlapSlot());
        o.pools.overlaps = cost[static_cast<std::size_t>(problem.OverlapSlot())];
        return o;
    };
    {
        std::vector<std::jthread> workers;
        try {
            workers.reserve(threads);
            for (unsigned t = 0; t < threads; ++t) {
                {
                    std::lock_guard lock(mutex);
                    ++running;
                }
                try {
                    workers.emplace_back(work, t);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    --running;
                    throw;
                }
            }
        } catch (...) {
            finish.request_stop();
            std::lock_guard lock(mutex);
            if (!failure) failure = std::make_exception_ptr(std::bad_alloc());
        }
        std::unique_lock lock(mutex);
        // Wakes when a thread ends, and otherwise every 200 ms, to report progress. The lock is
        // released around the callback, so threads can record improvements meanwhile.
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            if (progress && shared) {
                ChoiceProgress p;
                p.seconds = std::chrono::duration<double>(Clock::now() - started).count();
                p.iterations = moves.load();
                p.best = toObjective(*shared);
                lock.unlock();
                progress(p);
                lock.lock();
            }
        }
    }
    // Every worker has joined by here, since the jthreads were destroyed at the end of the block
    // above.
    if (failure) std::rethrow_exception(failure);

    // Ties go to the lowest thread index.
    unsigned chosen = 0;
    for (unsigned t = 1; t < threads; ++t)
        if (Compare(searches[t]->best().data(), searches[chosen]->best().data(), problem.slots) < 0)
            chosen = t;
    ChoiceResult result;
    result.candidateOf = searches[chosen]->bestCandidates();
    result.poolOf = searches[chosen]->bestPools();
    // The choice is re-scored from scratch over every level, untracked ones included, so the
    // objective can differ from the search's own cost.
    result.objective = EvaluateChoice(set, pairs, overlaps, result.candidateOf, result.poolOf);
    // Counts the targets that kept their first candidate.
    for (int t = 0; t < n; ++t)
        if (result.candidateOf[static_cast<std::size_t>(t)] ==
            set.targets[static_cast<std::size_t>(t)].candidates.front())
            ++result.keptFirst;
    result.stopped = stop.stop_requested();
    result.iterations = moves.load();
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // A remaining overlap is an error naming the first overlapping pair that shares a pool, with
    // the pool numbered from 1.
    if (result.objective.pools.overlaps > 0) {
        std::vector<int> both;
        for (const auto& [a, b] : overlaps)
            if (result.poolOf[static_cast<std::size_t>(a)] ==
                result.poolOf[static_cast<std::size_t>(b)]) {
                both = {a, b};
                break;
            }
        return Error{kNoCandidateFound,
                     fmt::format("no choice keeps overlapping targets apart within the limits "
                                 "found in {:.1f} s: targets {} still share pool {}",
                                 result.seconds, TargetList(set, both),
                                 result.poolOf[static_cast<std::size_t>(both[0])] + 1)};
    }
    return result;
}

// A value as one TSV cell.
std::string Cell(std::string_view text) {
    // Tabs and line breaks become spaces, so a value cannot break the table's columns or rows.
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

Result<CandidatePairs> ScreenCandidatePairs(const CandidateSet& set,
                                            const PairScreenOptions& options,
                                            std::stop_token stop) {
    // Running out of memory becomes an error result; other exceptions pass through.
    try {
        return ScreenCandidates(set, options, std::move(stop));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

// Pool objectives decide first, then own counts from the highest level, with a shorter list read
// as zeros. Penalties come last, compared in whole millionths as the search compares them.
bool Better(const ChoiceObjective& a, const ChoiceObjective& b) {
    if (Better(a.pools, b.pools)) return true;
    if (Better(b.pools, a.pools)) return false;
    const std::size_t n = std::max(a.own.size(), b.own.size());
    for (std::size_t i = n; i-- > 0;) {
        const std::int64_t x = i < a.own.size() ? a.own[i] : 0;
        const std::int64_t y = i < b.own.size() ? b.own[i] : 0;
        if (x != y) return x < y;
    }
    return PenaltyUnits(a.penalty) < PenaltyUnits(b.penalty);
}

std::string ChoiceObjectiveText(const ChoiceObjective& objective, const CandidatePairs& pairs,
                                int levels) {
    std::string out = ObjectiveText(objective.pools, pairs.links, levels);
    const bool score = pairs.links.measure() == PairMeasure::Score;
    std::string own;
    // Shows up to `levels` own levels from the highest. Zero counts above the first non-zero one
    // are skipped, and zeros after it are shown.
    for (int l = static_cast<int>(objective.own.size()) - 1, shown = 0; l >= 0 && shown < levels;
         --l) {
        const std::int64_t c = objective.own[static_cast<std::size_t>(l)];
        if (c == 0 && shown == 0) continue;
        own += fmt::format("{}{}: {}", shown == 0 ? "" : ", ", pairs.OwnLevelValue(l), c);
        ++shown;
    }
    out += own.empty() ? "; no own pair"
                       : fmt::format("; own pairs by {}: {}", score ? "score" : "dG bin", own);
    return out + fmt::format("; penalty {:.3f}", objective.penalty);
}

// Targets become amplicons with only a name and a span, so the pairs returned are target indices.
std::vector<std::pair<int, int>> OverlappingTargets(const CandidateSet& set) {
    std::vector<Amplicon> spans;
    for (const CandidateTarget& t : set.targets) {
        Amplicon a;
        a.name = t.name;
        a.reference = t.reference;
        a.start = t.start;
        a.end = t.end;
        spans.push_back(std::move(a));
    }
    return OverlappingAmplicons(spans);
}

ChoiceObjective EvaluateChoice(const CandidateSet& set, const CandidatePairs& pairs,
                               std::span<const std::pair<int, int>> overlaps,
                               std::span<const int> candidateOf, std::span<const int> poolOf) {
    ChoiceObjective o;
    o.pools.counts.assign(static_cast<std::size_t>(pairs.links.levels()), 0);
    o.own.assign(static_cast<std::size_t>(pairs.ownLevels), 0);
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        const int c = candidateOf[t];
        for (std::uint32_t link : pairs.links.Links(c)) {
            const int d = AmpliconPairs::LinkAmplicon(link);
            const auto u =
                static_cast<std::size_t>(set.candidates[static_cast<std::size_t>(d)].target);
            // Only links to a later target's chosen candidate in the same pool count, so each pair
            // is counted once, from its earlier target.
            if (u > t && candidateOf[u] == d && poolOf[u] == poolOf[t])
                ++o.pools.counts[static_cast<std::size_t>(AmpliconPairs::LinkLevel(link))];
        }
        for (std::uint8_t level : pairs.own[static_cast<std::size_t>(c)]) ++o.own[level];
        // The penalty is summed as a double, without rounding.
        o.penalty += set.candidates[static_cast<std::size_t>(c)].penalty;
    }
    for (const auto& [a, b] : overlaps)
        if (poolOf[static_cast<std::size_t>(a)] == poolOf[static_cast<std::size_t>(b)])
            ++o.pools.overlaps;
    return o;
}

Result<ChoiceResult> ChooseCandidates(const CandidateSet& set, const CandidatePairs& pairs,
                                      const ChoiceRequest& request,
                                      const std::function<void(const ChoiceProgress&)>& progress,
                                      std::stop_token stop) {
    try {
        return Choose(set, pairs, request, progress, std::move(stop));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

std::vector<PoolSummary> SummarizeChoice(const CandidateSet& set, const CandidatePairs& pairs,
                                         const ChoiceResult& choice, int pools) {
    // Each poolOf value must be below pools, since it indexes this vector.
    std::vector<PoolSummary> out(static_cast<std::size_t>(pools));
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        const int pool = choice.poolOf[t];
        PoolSummary& s = out[static_cast<std::size_t>(pool)];
        const int c = choice.candidateOf[t];
        ++s.amplicons;
        s.primers += static_cast<int>(set.candidates[static_cast<std::size_t>(c)].primers.size());
        for (std::uint32_t link : pairs.links.Links(c)) {
            const int d = AmpliconPairs::LinkAmplicon(link);
            const auto u =
                static_cast<std::size_t>(set.candidates[static_cast<std::size_t>(d)].target);
            // As in EvaluateChoice, each pair is seen once, from its earlier target, and only when
            // both chosen candidates share this pool.
            if (u <= t || choice.candidateOf[u] != d || choice.poolOf[u] != pool) continue;
            const int level = AmpliconPairs::LinkLevel(link);
            // A higher level restarts the count of pairs at the worst level.
            if (level > s.worstLevel) {
                s.worstLevel = level;
                s.pairsAtWorst = 0;
            }
            if (level == s.worstLevel) ++s.pairsAtWorst;
        }
    }
    return out;
}

// Writes one row per primer of each chosen candidate, with pools numbered from 1. Extra cells are
// added by primer position where they exist.
std::string ChoiceTable(const CandidateSet& set, const ChoiceResult& choice) {
    std::string out = "target\tcandidate\tname\tsequence\tpool";
    for (const std::string& column : set.otherColumns) out += '\t' + Cell(column);
    out += '\n';
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        const Candidate& c = set.candidates[static_cast<std::size_t>(choice.candidateOf[t])];
        for (int p : c.primers) {
            const auto u = static_cast<std::size_t>(p);
            out += fmt::format("{}\t{}\t{}\t{}\t{}", Cell(set.targets[t].name), Cell(c.label),
                               Cell(set.primers.names[u]), Cell(set.primers.sequences[u]),
                               choice.poolOf[t] + 1);
            if (u < set.otherCells.size())
                for (const std::string& cell : set.otherCells[u]) out += '\t' + Cell(cell);
            out += '\n';
        }
    }
    return out;
}

}  // namespace vantrel
