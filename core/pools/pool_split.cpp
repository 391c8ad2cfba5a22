#include "core/pools/pool_split.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <thread>

#include "core/common/quoted_text.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Everything a search thread reads and never changes.
struct Problem {
    int n = 0;        // amplicons
    int k = 0;        // pools
    int slots = 0;    // the pair levels, then one slot for overlaps on top
    int maxSize = 0;  // 0: no limit
    const AmpliconPairs* pairs = nullptr;
    std::vector<std::vector<int>> overlapPartners;  // per amplicon
    std::vector<int> fixed;                         // per amplicon: its kept pool, or -1
    std::vector<int> start;                         // per amplicon: the input's pool, or -1
    std::vector<int> spanOrder;                     // amplicons with spans, by reference and start
    std::vector<std::int64_t> floor;  // what kept amplicons cost among themselves: the least
    // The levels the search keeps counts of: from `tracked` up. On panels
    // with hundreds of weak pairs per amplicon the lowest levels decide
    // nothing (the worst levels are never all equal) yet would make every
    // move several times dearer; the result's objective is counted in full.
    int tracked = 0;
    std::vector<std::size_t> linkStart;  // per amplicon, into links
    std::vector<std::uint32_t> links;  // the links at tracked levels, as AmpliconPairs orders them

    [[nodiscard]] std::span<const std::uint32_t> Links(int a) const {
        if (tracked == 0) return pairs->Links(a);  // no copy where every level counts
        const auto u = static_cast<std::size_t>(a);
        return {links.data() + linkStart[u], linkStart[u + 1] - linkStart[u]};
    }
};

// The lowest level to keep counts of: every level while an amplicon has a
// few hundred links on average, else the fewest levels from the top past that.
int TrackedLevel(const AmpliconPairs& pairs) {
    constexpr std::int64_t kLinksPerAmplicon = 256;
    std::vector<std::int64_t> perLevel(static_cast<std::size_t>(pairs.levels()), 0);
    for (int a = 0; a < pairs.amplicons(); ++a)
        for (std::uint32_t link : pairs.Links(a))
            ++perLevel[static_cast<std::size_t>(AmpliconPairs::LinkLevel(link))];
    const std::int64_t most = kLinksPerAmplicon * std::max(1, pairs.amplicons());
    std::int64_t sum = 0;
    for (int level = pairs.levels() - 1; level >= 0; --level) {
        sum += perLevel[static_cast<std::size_t>(level)];
        if (sum > most) return std::min(level + 1, std::max(0, pairs.levels() - 3));
    }
    return 0;
}

// Lexicographic order of two cost vectors, the worst slot first, down to `cut`.
int Compare(const std::int64_t* x, const std::int64_t* y, int slots, int cut = 0) {
    for (int s = slots - 1; s >= cut; --s)
        if (x[s] != y[s]) return x[s] < y[s] ? -1 : 1;
    return 0;
}

SplitObjective ToObjective(const std::vector<std::int64_t>& cost, int slots) {
    SplitObjective o;
    o.overlaps = cost[static_cast<std::size_t>(slots - 1)];
    o.counts.assign(cost.begin(), cost.begin() + (slots - 1));
    return o;
}

// One thread's search: a tabu search over moves of one amplicon to another
// pool (and swaps of two when the size limit binds), restarted from one of
// its best splits with a kick when it stalls.
class Search {
  public:
    Search(const Problem& problem, std::uint64_t seed, int index)
        : p_(problem),
          random_(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index) * 7919u + 1),
          assign_(static_cast<std::size_t>(p_.n)),
          sizes_(static_cast<std::size_t>(p_.k), 0),
          weights_(static_cast<std::size_t>(p_.n) * static_cast<std::size_t>(p_.k) *
                       static_cast<std::size_t>(p_.slots),
                   0),
          own_(static_cast<std::size_t>(p_.n), 0),
          cost_(static_cast<std::size_t>(p_.slots), 0),
          tabu_(static_cast<std::size_t>(p_.n) * static_cast<std::size_t>(p_.k), 0),
          delta_(static_cast<std::size_t>(p_.slots)),
          trial_(static_cast<std::size_t>(p_.slots)),
          partnerAt_(static_cast<std::size_t>(p_.n), -1) {
        Start(index);
        Rebuild();
        best_ = cost_;
        bestAssign_ = assign_;
        Focus();
    }

    // Runs until `done` says so; calls `improved` after each new best.
    template <class Done, class Improved>
    void Run(std::int64_t iterationLimit, Done done, Improved improved) {
        const std::int64_t stallLimit = std::max<std::int64_t>(2000, 5 * p_.n);
        std::int64_t lastGain = 0;
        walkBest_ = cost_;
        walkBestAssign_ = assign_;
        while (iterationLimit == 0 || iterations_ < iterationLimit) {
            if ((iterations_ & 63) == 0 && done()) return;
            if (AtFloor()) return;
            ++iterations_;
            if (!Step()) {
                // Nothing may move (every amplicon kept, or one pool): done.
                if (movable_ == 0) return;
            }
            const int walk = Compare(cost_.data(), walkBest_.data(), p_.slots, cut_);
            if (walk < 0 || (walk == 0 && Compare(cost_.data(), walkBest_.data(), p_.slots) < 0)) {
                walkBest_ = cost_;
                walkBestAssign_ = assign_;
                if (walk < 0) lastGain = iterations_;
            }
            const int focused = Compare(cost_.data(), best_.data(), p_.slots, cut_);
            if (focused < 0 ||
                (focused == 0 && Compare(cost_.data(), best_.data(), p_.slots) < 0)) {
                best_ = cost_;
                bestAssign_ = assign_;
                if (focused < 0) {
                    lastGain = iterations_;
                    kicks_ = 0;
                }
                Focus();
                improved(*this);
            } else if (iterations_ - lastGain > stallLimit) {
                Remember(walkBest_, walkBestAssign_);
                Kick();
                walkBest_ = cost_;
                walkBestAssign_ = assign_;
                lastGain = iterations_;
            }
        }
    }

    [[nodiscard]] bool AtFloor() const {
        return Compare(best_.data(), p_.floor.data(), p_.slots) <= 0;
    }
    [[nodiscard]] const std::vector<std::int64_t>& best() const { return best_; }
    [[nodiscard]] const std::vector<int>& bestAssign() const { return bestAssign_; }
    [[nodiscard]] std::int64_t iterations() const { return iterations_; }

  private:
    std::int32_t* W(int a, int pool) {
        return weights_.data() + (static_cast<std::size_t>(a) * static_cast<std::size_t>(p_.k) +
                                  static_cast<std::size_t>(pool)) *
                                     static_cast<std::size_t>(p_.slots);
    }
    bool Fits(int pool) const {
        return p_.maxSize == 0 || sizes_[static_cast<std::size_t>(pool)] < p_.maxSize;
    }
    int Uniform(int below) {
        return static_cast<int>(random_() % static_cast<std::uint64_t>(below));
    }

    void Start(int index) {
        movable_ = 0;
        std::fill(sizes_.begin(), sizes_.end(), 0);
        std::vector<int> order;
        for (int a = 0; a < p_.n; ++a) {
            const auto u = static_cast<std::size_t>(a);
            assign_[u] = -1;
            if (p_.fixed[u] >= 0) {
                Place(a, p_.fixed[u]);
            } else {
                ++movable_;
            }
        }
        // The first thread starts from the input's pools, the others from
        // the tiling order in turn, shifted, so the threads begin apart.
        if (index == 0) {
            for (int a = 0; a < p_.n; ++a) {
                const auto u = static_cast<std::size_t>(a);
                if (assign_[u] < 0 && p_.start[u] >= 0 && Fits(p_.start[u])) Place(a, p_.start[u]);
            }
        }
        int turn = index;
        for (int a : p_.spanOrder) {
            if (assign_[static_cast<std::size_t>(a)] >= 0) continue;
            PlaceNear(a, turn++ % p_.k);
        }
        for (int a = 0; a < p_.n; ++a)
            if (assign_[static_cast<std::size_t>(a)] < 0) PlaceNear(a, Uniform(p_.k));
    }
    void Place(int a, int pool) {
        assign_[static_cast<std::size_t>(a)] = pool;
        ++sizes_[static_cast<std::size_t>(pool)];
    }
    // The pool asked for, or the emptiest where it is full.
    void PlaceNear(int a, int pool) {
        if (!Fits(pool))
            pool =
                static_cast<int>(std::min_element(sizes_.begin(), sizes_.end()) - sizes_.begin());
        Place(a, pool);
    }

    // The per-pool costs of every amplicon and the total, from scratch.
    void Rebuild() {
        std::fill(weights_.begin(), weights_.end(), 0);
        std::fill(cost_.begin(), cost_.end(), 0);
        const int top = p_.slots - 1;
        for (int a = 0; a < p_.n; ++a) {
            for (std::uint32_t link : p_.Links(a))
                ++W(a, assign_[static_cast<std::size_t>(
                           AmpliconPairs::LinkAmplicon(link))])[AmpliconPairs::LinkLevel(link)];
            for (int b : p_.overlapPartners[static_cast<std::size_t>(a)])
                ++W(a, assign_[static_cast<std::size_t>(b)])[top];
        }
        for (int a = 0; a < p_.n; ++a) {
            const std::int32_t* w = W(a, assign_[static_cast<std::size_t>(a)]);
            std::int64_t sum = 0;
            for (int s = 0; s < p_.slots; ++s) {
                cost_[static_cast<std::size_t>(s)] += w[s];
                sum += w[s];
            }
            own_[static_cast<std::size_t>(a)] = sum;
        }
        for (auto& c : cost_) c /= 2;  // each pair from both ends
    }

    void Move(int a, int to) {
        const int from = assign_[static_cast<std::size_t>(a)];
        const std::int32_t* wf = W(a, from);
        const std::int32_t* wt = W(a, to);
        std::int64_t sum = 0;
        for (int s = 0; s < p_.slots; ++s) {
            cost_[static_cast<std::size_t>(s)] += wt[s] - wf[s];
            sum += wt[s];
        }
        own_[static_cast<std::size_t>(a)] = sum;
        auto shift = [&](int b, int slot, int count) {
            const auto u = static_cast<std::size_t>(b);
            W(b, from)[slot] -= count;
            W(b, to)[slot] += count;
            if (assign_[u] == from) own_[u] -= count;
            if (assign_[u] == to) own_[u] += count;
        };
        for (std::uint32_t link : p_.Links(a))
            shift(AmpliconPairs::LinkAmplicon(link), AmpliconPairs::LinkLevel(link), 1);
        for (int b : p_.overlapPartners[static_cast<std::size_t>(a)]) shift(b, p_.slots - 1, 1);
        --sizes_[static_cast<std::size_t>(from)];
        ++sizes_[static_cast<std::size_t>(to)];
        assign_[static_cast<std::size_t>(a)] = to;
    }

    // Moves weigh the worst levels of the best split only: the pairs far
    // below them would steer the search away from what counts most, and the
    // best split still keeps the lowest counts where the worst are equal.
    void Focus() {
        int worst = -1;
        for (int s = p_.slots - 1; s >= 0 && worst < 0; --s)
            if (best_[static_cast<std::size_t>(s)] > 0) worst = s;
        cut_ = std::max(0, worst - depth_);
    }

    // Whether cost + d beats the best so far.
    bool Aspires(const std::vector<std::int64_t>& d) {
        for (int s = p_.slots - 1; s >= cut_; --s) {
            const auto u = static_cast<std::size_t>(s);
            const std::int64_t v = cost_[u] + d[u];
            if (v != best_[u]) return v < best_[u];
        }
        return false;
    }

    // One move: the best of all moves and sampled swaps that the tabu list
    // allows (or that beat the best split), ties broken at random.
    bool Step() {
        const int slots = p_.slots;
        bool have = false;
        int ties = 0;
        int moveA = -1, moveTo = -1, swapB = -1;
        auto consider = [&](int a, int to, int b) {
            const int order = have ? Compare(trial_.data(), delta_.data(), slots, cut_) : -1;
            if (order > 0) return;
            const bool tabu =
                tabu_[Slot(a, to)] > iterations_ ||
                (b >= 0 && tabu_[Slot(b, assign_[static_cast<std::size_t>(a)])] > iterations_);
            if (tabu && !Aspires(trial_)) return;
            if (order == 0) {
                if (Uniform(++ties + 1) != 0) return;
            } else {
                ties = 0;
            }
            have = true;
            delta_.swap(trial_);
            moveA = a;
            moveTo = to;
            swapB = b;
        };

        int critical = 0;
        int weighedCount = 0;
        const int worst = WorstSlot();
        // On large panels each step weighs the amplicons at the worst level
        // and a different share of the others: many cheap steps find more
        // than a few exhaustive ones.
        const int stride = std::max(1, weighed_ / kSampled);
        const int offset = stride > 1 ? Uniform(stride) : 0;
        for (int a = 0; a < p_.n; ++a) {
            const auto u = static_cast<std::size_t>(a);
            if (p_.fixed[u] >= 0 || own_[u] == 0) continue;
            const int from = assign_[u];
            const std::int32_t* wf = W(a, from);
            // Moving an amplicon without a weighed pair in its pool gains nothing.
            bool weighed = false;
            for (int s = cut_; s < slots && !weighed; ++s) weighed = wf[s] != 0;
            if (!weighed) continue;
            ++weighedCount;
            if (worst >= 0 && wf[worst] > 0) {
                ++critical;
            } else if (stride > 1 && (a + offset) % stride != 0) {
                continue;
            }
            for (int to = 0; to < p_.k; ++to) {
                if (to == from || !Fits(to)) continue;
                const std::int32_t* wt = W(a, to);
                for (int s = cut_; s < slots; ++s)
                    trial_[static_cast<std::size_t>(s)] = wt[s] - wf[s];
                consider(a, to, -1);
            }
        }
        weighed_ = weighedCount;
        if (p_.maxSize > 0 && worst >= 0) SampleSwaps(worst, consider);
        if (!have) return false;

        const int from = assign_[static_cast<std::size_t>(moveA)];
        Move(moveA, moveTo);
        const std::int64_t tenure = 8 + Uniform(10) + std::min(critical, p_.n / 4) * 3 / 5;
        tabu_[Slot(moveA, from)] = iterations_ + tenure;
        if (swapB >= 0) {
            Move(swapB, from);
            tabu_[Slot(swapB, moveTo)] = iterations_ + tenure;
        }
        return true;
    }

    // Swaps of a few amplicons at the worst level with every amplicon of
    // another pool: the only way on when the pools are full.
    template <class Consider>
    void SampleSwaps(int worst, Consider& consider) {
        const int slots = p_.slots;
        for (int tries = 0; tries < 2; ++tries) {
            int a = -1;
            for (int probe = 0; probe < 32 && a < 0; ++probe) {
                const int c = Uniform(p_.n);
                const auto u = static_cast<std::size_t>(c);
                if (p_.fixed[u] < 0 && W(c, assign_[u])[worst] > 0) a = c;
            }
            if (a < 0) return;
            const auto links = p_.Links(a);
            for (std::size_t i = links.size(); i-- > 0;)
                partnerAt_[static_cast<std::size_t>(AmpliconPairs::LinkAmplicon(links[i]))] =
                    static_cast<int>(i);
            const int pa = assign_[static_cast<std::size_t>(a)];
            const std::int32_t* wap = W(a, pa);
            for (int b = 0; b < p_.n; ++b) {
                const auto u = static_cast<std::size_t>(b);
                const int pb = assign_[u];
                if (pb == pa || p_.fixed[u] >= 0) continue;
                const std::int32_t* waq = W(a, pb);
                const std::int32_t* wbp = W(b, pa);
                const std::int32_t* wbq = W(b, pb);
                for (int s = cut_; s < slots; ++s)
                    trial_[static_cast<std::size_t>(s)] = waq[s] - wap[s] + wbp[s] - wbq[s];
                // The pair itself ends apart as it began.
                if (const int at = partnerAt_[u]; at >= 0)
                    for (auto i = static_cast<std::size_t>(at);
                         i < links.size() && AmpliconPairs::LinkAmplicon(links[i]) == b; ++i)
                        trial_[static_cast<std::size_t>(AmpliconPairs::LinkLevel(links[i]))] -= 2;
                for (int b2 : p_.overlapPartners[static_cast<std::size_t>(a)])
                    if (b2 == b) trial_[static_cast<std::size_t>(slots - 1)] -= 2;
                consider(a, pb, b);
            }
            for (std::uint32_t link : links)
                partnerAt_[static_cast<std::size_t>(AmpliconPairs::LinkAmplicon(link))] = -1;
        }
    }

    [[nodiscard]] int WorstSlot() const {
        for (int s = p_.slots - 1; s >= 0; --s)
            if (cost_[static_cast<std::size_t>(s)] > 0) return s;
        return -1;
    }
    [[nodiscard]] std::size_t Slot(int a, int pool) const {
        return static_cast<std::size_t>(a) * static_cast<std::size_t>(p_.k) +
               static_cast<std::size_t>(pool);
    }

    // Keeps the best few distinct local optima the walks reached: restarts
    // from them leave the basin of the best split without losing its parts.
    void Remember(const std::vector<std::int64_t>& cost, const std::vector<int>& assign) {
        auto place = elite_.begin();
        for (; place != elite_.end(); ++place) {
            const int order = Compare(cost.data(), place->cost.data(), p_.slots);
            if (order == 0 && place->assign == assign) return;
            if (order < 0) break;
        }
        if (place == elite_.end() && elite_.size() >= kElite) return;
        elite_.insert(place, Elite{cost, assign});
        if (elite_.size() > kElite) elite_.pop_back();
    }

    // A restart: from the best split or one of the elite, some amplicons of
    // the pairs that count most go elsewhere, the more the longer no restart
    // has paid; moving them back is tabu for a while, so the walk cannot
    // simply undo the kick.
    void Kick() {
        ++kicks_;
        // A walk that weighs the worst level alone roams freely among the
        // splits with as many pairs there, and finds ways down the others miss.
        depth_ = Uniform(2);
        Focus();
        std::fill(tabu_.begin(), tabu_.end(), 0);
        if (kicks_ % 6 == 5) {
            // Now and then a split drawn afresh: the elite may all be one
            // family, and no kick from them reaches another.
            std::fill(sizes_.begin(), sizes_.end(), 0);
            for (int a = 0; a < p_.n; ++a) {
                const int kept = p_.fixed[static_cast<std::size_t>(a)];
                assign_[static_cast<std::size_t>(a)] = kept;
                if (kept >= 0) ++sizes_[static_cast<std::size_t>(kept)];
            }
            for (int a = 0; a < p_.n; ++a)
                if (assign_[static_cast<std::size_t>(a)] < 0) PlaceNear(a, Uniform(p_.k));
            Rebuild();
            return;
        }
        const std::vector<int>* base = &bestAssign_;
        if (!elite_.empty() && Uniform(3) != 0) {
            const int i = std::min(Uniform(static_cast<int>(elite_.size())),
                                   Uniform(static_cast<int>(elite_.size())));
            base = &elite_[static_cast<std::size_t>(i)].assign;
        }
        assign_ = *base;
        std::fill(sizes_.begin(), sizes_.end(), 0);
        for (int pool : assign_) ++sizes_[static_cast<std::size_t>(pool)];
        Rebuild();
        const int step = std::max(2, movable_ / 40);
        const int moves =
            std::min(1 + Uniform(step) + step * (kicks_ % 12), std::max(24, movable_ / 10));
        const std::int64_t tenure = 10 + Uniform(std::max(10, moves));
        for (int m = 0; m < moves; ++m) {
            int a = -1;
            for (int probe = 0; probe < 24; ++probe) {
                const int c = Uniform(p_.n);
                const auto u = static_cast<std::size_t>(c);
                if (p_.fixed[u] >= 0) continue;
                if (a < 0) a = c;
                const std::int32_t* w = W(c, assign_[u]);
                bool counts = false;
                for (int s = cut_; s < p_.slots && !counts; ++s) counts = w[s] != 0;
                if (counts && Uniform(4) != 0) {
                    a = c;
                    break;
                }
            }
            if (a < 0) continue;
            const int from = assign_[static_cast<std::size_t>(a)];
            const int to = Uniform(p_.k);
            if (to == from || !Fits(to)) continue;
            Move(a, to);
            tabu_[Slot(a, from)] = iterations_ + tenure;
        }
    }

    const Problem& p_;
    std::mt19937_64 random_;
    std::vector<int> assign_;
    std::vector<int> sizes_;
    std::vector<std::int32_t> weights_;  // per amplicon and pool: its pairs there, per slot
    std::vector<std::int64_t> own_;      // per amplicon: its pairs in its own pool
    std::vector<std::int64_t> cost_;
    std::vector<std::int64_t> tabu_;  // per amplicon and pool: moving back there is tabu until
    std::vector<std::int64_t> delta_;
    std::vector<std::int64_t> trial_;
    std::vector<int> partnerAt_;
    std::vector<std::int64_t> best_;
    std::vector<int> bestAssign_;
    std::vector<std::int64_t> walkBest_;  // since the last restart
    std::vector<int> walkBestAssign_;
    struct Elite {
        std::vector<std::int64_t> cost;
        std::vector<int> assign;
    };
    static constexpr std::size_t kElite = 8;
    std::vector<Elite> elite_;  // best first
    int kicks_ = 0;             // restarts since the last new best
    int weighed_ = 0;           // amplicons with a weighed pair in their pool, last step
    static constexpr int kSampled = 96;
    std::int64_t iterations_ = 0;
    int movable_ = 0;
    int cut_ = 0;    // the lowest slot that moves weigh
    int depth_ = 1;  // levels weighed below the worst: 1 at first, then either
};

// The names as messages quote them: a thousand pools would otherwise name a
// thousand and one amplicons.
std::string QuotedList(std::span<const std::string> names) {
    constexpr std::size_t kShown = 6;
    const std::size_t shown = names.size() > kShown ? kShown - 1 : names.size();
    std::string out;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += QuoteFound(names[i]);
    }
    if (shown < names.size()) out += fmt::format(" and {} more", names.size() - shown);
    return out;
}

std::string AmpliconList(const AmpliconSet& set, std::span<const int> which) {
    std::vector<std::string> names;
    for (int a : which) names.push_back(set.amplicons[static_cast<std::size_t>(a)].name);
    return QuotedList(names);
}

// K + 1 amplicons that all overlap one another, or nothing: spans on one
// line that pairwise meet share a point, so the most spans over any point is
// the least number of pools.
std::optional<std::vector<int>> OverlapClique(const AmpliconSet& set, int pools) {
    struct Event {
        const std::string* reference;
        std::int64_t at;
        int kind;  // 0: an end, 1: a start (ends first: BED ends are exclusive)
        int amplicon;
    };
    std::vector<Event> events;
    for (int a = 0; a < static_cast<int>(set.amplicons.size()); ++a) {
        const Amplicon& amp = set.amplicons[static_cast<std::size_t>(a)];
        if (!amp.hasSpan()) continue;
        events.push_back({&amp.reference, amp.start, 1, a});
        events.push_back({&amp.reference, amp.end, 0, a});
    }
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (*x.reference != *y.reference) return *x.reference < *y.reference;
        if (x.at != y.at) return x.at < y.at;
        if (x.kind != y.kind) return x.kind < y.kind;
        return x.amplicon < y.amplicon;
    });
    std::vector<int> open;
    for (const Event& e : events) {
        if (e.kind == 0) {
            open.erase(std::find(open.begin(), open.end(), e.amplicon));
            continue;
        }
        open.push_back(e.amplicon);
        if (static_cast<int>(open.size()) > pools) {
            std::sort(open.begin(), open.end());
            return open;
        }
    }
    return std::nullopt;
}

}  // namespace

int SplitObjective::worstLevel() const {
    for (int l = static_cast<int>(counts.size()) - 1; l >= 0; --l)
        if (counts[static_cast<std::size_t>(l)] > 0) return l;
    return -1;
}

bool Better(const SplitObjective& a, const SplitObjective& b) {
    if (a.overlaps != b.overlaps) return a.overlaps < b.overlaps;
    const std::size_t n = std::max(a.counts.size(), b.counts.size());
    for (std::size_t i = n; i-- > 0;) {
        const std::int64_t x = i < a.counts.size() ? a.counts[i] : 0;
        const std::int64_t y = i < b.counts.size() ? b.counts[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

std::string_view MeasureCaption(PairMeasure measure) {
    switch (measure) {
        case PairMeasure::Score:
            return "worst score";
        case PairMeasure::DeltaG:
            return "lowest dG bin (kcal/mol)";
        case PairMeasure::DuplexDeltaG:
            return "lowest duplex dG bin (kcal/mol)";
    }
    return "worst score";
}

std::string ObjectiveText(const SplitObjective& objective, const AmpliconPairs& pairs, int levels) {
    std::string out;
    if (objective.overlaps > 0)
        out = fmt::format("{} overlapping amplicon pair{} in one pool; ", objective.overlaps,
                          objective.overlaps == 1 ? "" : "s");
    const int worst = objective.worstLevel();
    if (worst < 0) return out + "no pair of amplicons in one pool interacts";
    out += MeasureCaption(pairs.measure());
    out += ' ';
    for (int l = worst, shown = 0; l >= 0 && shown < levels; --l, ++shown) {
        const std::int64_t c = objective.counts[static_cast<std::size_t>(l)];
        out += fmt::format("{}{}: {} pair{}", shown == 0 ? "" : ", ", pairs.LevelValue(l), c,
                           c == 1 ? "" : "s");
    }
    return out;
}

SplitObjective EvaluateSplit(const AmpliconPairs& pairs,
                             std::span<const std::pair<int, int>> overlaps,
                             std::span<const int> poolOf) {
    SplitObjective o;
    o.counts.assign(static_cast<std::size_t>(pairs.levels()), 0);
    for (int a = 0; a < pairs.amplicons(); ++a) {
        for (std::uint32_t link : pairs.Links(a)) {
            const int b = AmpliconPairs::LinkAmplicon(link);
            if (b > a && poolOf[static_cast<std::size_t>(a)] == poolOf[static_cast<std::size_t>(b)])
                ++o.counts[static_cast<std::size_t>(AmpliconPairs::LinkLevel(link))];
        }
    }
    for (const auto& [a, b] : overlaps)
        if (poolOf[static_cast<std::size_t>(a)] == poolOf[static_cast<std::size_t>(b)])
            ++o.overlaps;
    return o;
}

Result<std::vector<int>> InputPools(const AmpliconSet& set, int pools, bool keep) {
    std::vector<std::string> labels;
    for (const Amplicon& a : set.amplicons)
        if (!a.pool.empty()) labels.push_back(a.pool);
    std::sort(labels.begin(), labels.end(),
              [](const std::string& x, const std::string& y) { return NaturalLess(x, y); });
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    // Pools numbered 1..K keep their numbers; other values count in natural order.
    bool numbered = true;
    for (const std::string& l : labels) {
        int v = 0;
        for (char c : l) v = (c >= '0' && c <= '9' && v < 100000) ? v * 10 + (c - '0') : -1;
        numbered = numbered && !l.empty() && v >= 1 && v <= pools &&
                   l.find_first_not_of("0123456789") == std::string::npos;
    }
    std::map<std::string, int> number;
    for (std::size_t i = 0; i < labels.size(); ++i)
        number[labels[i]] = numbered ? std::stoi(labels[i]) - 1 : static_cast<int>(i);
    if (keep && !numbered && static_cast<int>(labels.size()) > pools) {
        return Error{kKeptPoolsConflict,
                     fmt::format("the input has {} pools ({}), more than the {} asked for",
                                 labels.size(), QuotedList(labels), pools)};
    }
    std::vector<int> out(set.amplicons.size(), -1);
    for (std::size_t a = 0; a < set.amplicons.size(); ++a) {
        const Amplicon& amp = set.amplicons[a];
        if (amp.pool.empty()) continue;
        const int n = number[amp.pool];
        out[a] = n < pools ? n : -1;
    }
    return out;
}

// SplitIntoPools; memory that runs out on any of its threads, or a thread
// that cannot start, comes out of it as std::bad_alloc on the calling thread.
static Result<SplitResult> Split(const AmpliconSet& set, const AmpliconPairs& pairs,
                                 std::span<const std::pair<int, int>> overlaps,
                                 const SplitRequest& request,
                                 const std::function<void(const SplitProgress&)>& progress,
                                 std::stop_token stop) {
    if (set.sharedName) return *set.sharedName;
    const auto started = Clock::now();
    const int n = static_cast<int>(set.amplicons.size());
    const int k = request.pools;
    if (k < 1) return Error{kBadPoolCount, fmt::format("{} pools: at least one is needed", k)};
    if (request.maxSize > 0 && static_cast<std::int64_t>(request.maxSize) * k < n) {
        return Error{kPoolsTooSmall,
                     fmt::format("{} amplicons do not fit in {} pool{} of at most {}", n, k,
                                 k == 1 ? "" : "s", request.maxSize)};
    }
    if (auto clique = OverlapClique(set, k)) {
        return Error{kOverlapsUnavoidable,
                     fmt::format("amplicons {} overlap one another: they need {} pools, not {}",
                                 AmpliconList(set, *clique), clique->size(), k)};
    }

    Problem problem;
    problem.n = n;
    problem.k = k;
    problem.slots = pairs.levels() + 1;
    problem.maxSize = request.maxSize;
    problem.pairs = &pairs;
    problem.overlapPartners.resize(static_cast<std::size_t>(n));
    for (const auto& [a, b] : overlaps) {
        problem.overlapPartners[static_cast<std::size_t>(a)].push_back(b);
        problem.overlapPartners[static_cast<std::size_t>(b)].push_back(a);
    }
    auto input = InputPools(set, k, request.keepPools);
    if (!input) return input.error();
    problem.start = *input;
    problem.fixed.assign(static_cast<std::size_t>(n), -1);
    if (request.keepPools) {
        for (int a = 0; a < n; ++a) {
            const Amplicon& amp = set.amplicons[static_cast<std::size_t>(a)];
            if (amp.pool.empty()) continue;
            if (!amp.otherPool.empty()) {
                return Error{kKeptPoolsConflict,
                             fmt::format("amplicon {} has primers in pools {} and {}; "
                                         "--keep-pools cannot keep both",
                                         QuoteFound(amp.name), QuoteFound(amp.pool),
                                         QuoteFound(amp.otherPool))};
            }
            if (problem.start[static_cast<std::size_t>(a)] < 0) {
                return Error{kKeptPoolsConflict,
                             fmt::format("amplicon {} is in pool {}, past the {} pools asked "
                                         "for; --keep-pools keeps it there",
                                         QuoteFound(amp.name), QuoteFound(amp.pool), k)};
            }
            problem.fixed[static_cast<std::size_t>(a)] = problem.start[static_cast<std::size_t>(a)];
        }
        std::vector<int> kept(static_cast<std::size_t>(k), 0);
        for (int f : problem.fixed)
            if (f >= 0) ++kept[static_cast<std::size_t>(f)];
        for (int pool = 0; pool < k; ++pool) {
            if (request.maxSize > 0 && kept[static_cast<std::size_t>(pool)] > request.maxSize)
                return Error{
                    kPoolsTooSmall,
                    fmt::format("pool {} keeps {} amplicons, more than --max-size {}", pool + 1,
                                kept[static_cast<std::size_t>(pool)], request.maxSize)};
        }
        for (const auto& [a, b] : overlaps) {
            const int fa = problem.fixed[static_cast<std::size_t>(a)];
            if (fa >= 0 && fa == problem.fixed[static_cast<std::size_t>(b)]) {
                const std::vector<int> both{a, b};
                return Error{kOverlapsUnavoidable,
                             fmt::format("amplicons {} overlap and both keep pool {}",
                                         AmpliconList(set, both), fa + 1)};
            }
        }
    }
    problem.tracked = TrackedLevel(pairs);
    problem.linkStart.reserve(static_cast<std::size_t>(n) + 1);
    problem.linkStart.push_back(0);
    for (int a = 0; a < n && problem.tracked > 0; ++a) {
        for (std::uint32_t link : pairs.Links(a))
            if (AmpliconPairs::LinkLevel(link) >= problem.tracked) problem.links.push_back(link);
        problem.linkStart.push_back(problem.links.size());
    }
    for (int a = 0; a < n; ++a)
        if (set.amplicons[static_cast<std::size_t>(a)].hasSpan()) problem.spanOrder.push_back(a);
    std::stable_sort(problem.spanOrder.begin(), problem.spanOrder.end(), [&](int x, int y) {
        const Amplicon& ax = set.amplicons[static_cast<std::size_t>(x)];
        const Amplicon& ay = set.amplicons[static_cast<std::size_t>(y)];
        if (ax.reference != ay.reference) return ax.reference < ay.reference;
        return ax.start < ay.start;
    });
    {
        std::vector<int> keptOnly(static_cast<std::size_t>(n), -1);
        for (int a = 0; a < n; ++a)
            keptOnly[static_cast<std::size_t>(a)] = problem.fixed[static_cast<std::size_t>(a)];
        // Pairs of two kept amplicons in one pool cost the same in every split.
        SplitObjective o;
        o.counts.assign(static_cast<std::size_t>(pairs.levels()), 0);
        for (int a = 0; a < n; ++a) {
            const int fa = keptOnly[static_cast<std::size_t>(a)];
            if (fa < 0) continue;
            for (std::uint32_t link : pairs.Links(a)) {
                const int b = AmpliconPairs::LinkAmplicon(link);
                if (b > a && keptOnly[static_cast<std::size_t>(b)] == fa)
                    ++o.counts[static_cast<std::size_t>(AmpliconPairs::LinkLevel(link))];
            }
        }
        problem.floor.assign(o.counts.begin(), o.counts.end());
        problem.floor.push_back(0);
        // Below the tracked levels nothing is known: no split is proven best.
        for (int l = 0; l < problem.tracked; ++l) problem.floor[static_cast<std::size_t>(l)] = -1;
    }

    unsigned threads =
        request.threads != 0 ? request.threads : std::max(1u, std::thread::hardware_concurrency());
    std::stop_source finish;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<SplitObjective> shared;  // the best of all threads so far, for progress
    std::atomic<std::int64_t> moves{0};
    unsigned running = 0;  // under `mutex`
    std::exception_ptr failure;
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(std::max(0.0, request.seconds)));

    // The first thread that reached a split no other can beat. A run bounded
    // by moves gives the split of the first such thread, so the threads after
    // it may stop while those before it go on: a thread that finds one
    // sooner by the clock does not change the answer.
    std::atomic<unsigned> firstAtFloor{threads};
    const bool bounded = request.iterations != 0;

    std::vector<std::optional<Search>> searches(threads);
    auto run = [&](unsigned t) {
        Search& search = searches[t].emplace(problem, request.seed, static_cast<int>(t));
        std::int64_t counted = 0;
        auto done = [&] {
            moves += search.iterations() - counted;
            counted = search.iterations();
            return finish.stop_requested() || stop.stop_requested() || Clock::now() >= deadline ||
                   firstAtFloor.load() < t;
        };
        auto improved = [&](const Search& s) {
            std::lock_guard lock(mutex);
            SplitObjective o = ToObjective(s.best(), problem.slots);
            if (!shared || Better(o, *shared)) shared = std::move(o);
        };
        improved(search);
        search.Run(request.iterations, done, improved);
        moves += search.iterations() - counted;
        if (search.AtFloor()) {  // no split can be better
            if (!bounded) finish.request_stop();
            unsigned first = firstAtFloor.load();
            while (t < first && !firstAtFloor.compare_exchange_weak(first, t)) {
            }
        }
    };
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
            // A thread that cannot start lacks the memory for its stack: the
            // others end, and so does the split.
            finish.request_stop();
            std::lock_guard lock(mutex);
            if (!failure) failure = std::make_exception_ptr(std::bad_alloc());
        }
        std::unique_lock lock(mutex);
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            if (progress && shared) {
                SplitProgress p;
                p.seconds = std::chrono::duration<double>(Clock::now() - started).count();
                p.iterations = moves.load();
                p.best = *shared;
                lock.unlock();
                progress(p);
                lock.lock();
            }
        }
    }

    if (failure) std::rethrow_exception(failure);

    // The best thread; of equals, the first, so that a bounded run repeats.
    unsigned chosen = 0;
    for (unsigned t = 1; t < threads; ++t)
        if (Compare(searches[t]->best().data(), searches[chosen]->best().data(), problem.slots) < 0)
            chosen = t;
    SplitResult result;
    result.poolOf = searches[chosen]->bestAssign();
    result.objective = EvaluateSplit(pairs, overlaps, result.poolOf);
    result.optimal = searches[chosen]->AtFloor();
    result.stopped = stop.stop_requested();
    result.iterations = moves.load();
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (result.objective.overlaps > 0) {
        std::vector<int> both;
        for (const auto& [a, b] : overlaps) {
            if (result.poolOf[static_cast<std::size_t>(a)] ==
                result.poolOf[static_cast<std::size_t>(b)]) {
                both = {a, b};
                break;
            }
        }
        return Error{kNoValidSplit,
                     fmt::format("no split keeps overlapping amplicons apart within the limits "
                                 "found in {:.1f} s: amplicons {} still share pool {}",
                                 result.seconds, AmpliconList(set, both),
                                 result.poolOf[static_cast<std::size_t>(both[0])] + 1)};
    }
    return result;
}

Result<SplitResult> SplitIntoPools(const AmpliconSet& set, const AmpliconPairs& pairs,
                                   std::span<const std::pair<int, int>> overlaps,
                                   const SplitRequest& request,
                                   const std::function<void(const SplitProgress&)>& progress,
                                   std::stop_token stop) {
    try {
        return Split(set, pairs, overlaps, request, progress, std::move(stop));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

std::vector<PoolSummary> SummarizePools(const AmpliconSet& set, const AmpliconPairs& pairs,
                                        std::span<const int> poolOf, int pools) {
    std::vector<PoolSummary> out(static_cast<std::size_t>(pools));
    for (std::size_t a = 0; a < set.amplicons.size(); ++a) {
        PoolSummary& s = out[static_cast<std::size_t>(poolOf[a])];
        ++s.amplicons;
        s.primers += static_cast<int>(set.amplicons[a].primers.size());
    }
    for (int a = 0; a < pairs.amplicons(); ++a) {
        const int pool = poolOf[static_cast<std::size_t>(a)];
        PoolSummary& s = out[static_cast<std::size_t>(pool)];
        for (std::uint32_t link : pairs.Links(a)) {
            const int b = AmpliconPairs::LinkAmplicon(link);
            if (b <= a || poolOf[static_cast<std::size_t>(b)] != pool) continue;
            const int level = AmpliconPairs::LinkLevel(link);
            if (level > s.worstLevel) {
                s.worstLevel = level;
                s.pairsAtWorst = 0;
            }
            if (level == s.worstLevel) ++s.pairsAtWorst;
        }
    }
    return out;
}

}  // namespace vantrel
