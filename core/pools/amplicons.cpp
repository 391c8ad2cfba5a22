/*
 * Sorts a primer list into amplicons and finds which amplicons must not share a pool.
 * GroupAmplicons keys each primer by its table's amplicon value, else by a primer-scheme stem from
 * SchemeAmpliconName, else by a name ending in F or R that has a partner. It then checks each
 * amplicon of two or more primers with SharedName and, where every primer has a site, derives its
 * pools and span. FindAmpliconOverlaps merges the span overlaps from OverlappingAmplicons with the
 * scheme-number neighbours from TilingNeighbours; both lists are sorted and unique, so set_union
 * can join them. PoolLabels and PoolGroups read the pool column, and NaturalLess orders labels so
 * that runs of digits compare as numbers.
 */
#include "core/pools/amplicons.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <unordered_map>

#include "core/common/error_codes.hpp"
#include "core/common/quoted_text.hpp"

namespace vantrel {
namespace {

// Accepts only ASCII '0' to '9'. It uses no locale and needs no cast to unsigned char, as
// std::isdigit would.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// +1 for a forward primer, -1 for a reverse one, 0 where neither its strand
// nor its name says.
int DirectionOf(std::string_view name, const PrimerSite* site) {
    if (site != nullptr && site->strand == '+') return 1;
    if (site != nullptr && site->strand == '-') return -1;
    // SchemeAmpliconName accepts a stem only where "_LEFT" or "_RIGHT" follows it, so anything
    // that is not "_LEFT" here is "_RIGHT".
    if (auto stem = SchemeAmpliconName(name))
        return name.substr(stem->size()).starts_with("_LEFT") ? 1 : -1;
    // The name needs at least two characters, so a name that is just "F" or "R" has no direction.
    if (name.size() >= 2 && name.back() == 'F') return 1;
    if (name.size() >= 2 && name.back() == 'R') return -1;
    return 0;
}

std::string PrimerAt(const PrimerList& primers, int p) {
    const auto u = static_cast<std::size_t>(p);
    std::string text = QuoteFound(primers.names[u]);
    if (u < primers.sites.size() && primers.sites[u].line > 0)
        text += fmt::format(" (line {})", primers.sites[u].line);
    return text;
}

// Two amplicons under one name: two primers of the same name in it, or two
// of one direction that lie apart (or on two references). In n log n, as an
// amplicon column may put every primer of a file into one amplicon.
std::optional<Error> SharedName(const PrimerList& primers, const Amplicon& amplicon) {
    // Puts the lower list position first, so the message names the two primers in list order
    // whichever was met first.
    auto refuse = [&](int a, int b, const std::string& why) {
        if (a > b) std::swap(a, b);
        return Error{kAmpliconNameShared,
                     fmt::format("amplicon {} has {}: {} and {}; two amplicons seem to share the "
                                 "name: give each its own",
                                 QuoteFound(amplicon.name), why, PrimerAt(primers, a),
                                 PrimerAt(primers, b))};
    };
    // Sorting positions by name, then by position, puts equal names side by side, so one pass
    // finds a duplicate. The first such pair in name order is the one reported.
    std::vector<int> byName = amplicon.primers;
    const auto nameOf = [&](int p) -> const std::string& {
        return primers.names[static_cast<std::size_t>(p)];
    };
    std::sort(byName.begin(), byName.end(),
              [&](int x, int y) { return nameOf(x) != nameOf(y) ? nameOf(x) < nameOf(y) : x < y; });
    for (std::size_t i = 1; i < byName.size(); ++i)
        if (nameOf(byName[i - 1]) == nameOf(byName[i]))
            return refuse(byName[i - 1], byName[i], "two primers of that name");

    // The direction checks need a site for every primer. Without one per primer, only the
    // duplicate-name check applies.
    if (primers.sites.size() != primers.names.size()) return std::nullopt;
    // Each direction is checked on its own, so a forward and a reverse primer that lie apart are
    // not a fault.
    for (const int direction : {1, -1}) {
        // Spans on one line that pairwise overlap share a point: the latest
        // start lies at or before the earliest end.
        int first = -1;
        int latestStart = -1;
        int earliestEnd = -1;
        for (int p : amplicon.primers) {
            const PrimerSite& site = primers.sites[static_cast<std::size_t>(p)];
            // Primers without coordinates, of the other direction, or of no known direction take
            // no part in this check.
            if (site.start < 0 || site.end < 0 || DirectionOf(nameOf(p), &site) != direction)
                continue;
            if (first < 0) {
                first = latestStart = earliestEnd = p;
                continue;
            }
            const auto at = [&](int q) -> const PrimerSite& {
                return primers.sites[static_cast<std::size_t>(q)];
            };
            // Every later primer is compared with the reference of the first one kept. The pair
            // reported is therefore the first primer and the first primer found on another
            // reference.
            if (site.reference != at(first).reference)
                return refuse(first, p,
                              fmt::format("{} primers on two references",
                                          direction > 0 ? "forward" : "reverse"));
            if (site.start > at(latestStart).start) latestStart = p;
            if (site.end < at(earliestEnd).end) earliestEnd = p;
        }
        // Example: forward spans 100-120, 110-130 and 125-145 give a latest start of 125, past the
        // earliest end of 120. The primers at 100 and 125 are then refused as sharing no point.
        if (first >= 0 && primers.sites[static_cast<std::size_t>(latestStart)].start >
                              primers.sites[static_cast<std::size_t>(earliestEnd)].end)
            return refuse(earliestEnd, latestStart,
                          fmt::format("{} primers that do not overlap, where an alternate "
                                      "overlaps the primer it stands in for",
                                      direction > 0 ? "forward" : "reverse"));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SchemeAmpliconName(std::string_view name) {
    // The last "_LEFT" or "_RIGHT" that ends the name or is followed by "_<alt>",
    // after "_<digits>" and a scheme name of at least one character.
    for (std::size_t pos = name.size(); pos-- > 0;) {
        if (name[pos] != '_') continue;
        const std::string_view rest = name.substr(pos + 1);
        std::size_t word = 0;
        if (rest.starts_with("LEFT")) word = 4;
        if (rest.starts_with("RIGHT")) word = 5;
        if (word == 0) continue;
        // Rejects words that merely begin with LEFT or RIGHT, such as "LEFTX". It also rejects a
        // bare trailing "_" after the word, as in "x_1_LEFT_".
        if (rest.size() != word && (rest[word] != '_' || rest.size() == word + 1)) continue;
        std::size_t digits = pos;
        while (digits > 0 && IsDigit(name[digits - 1])) --digits;
        // Needs at least one digit, a "_" right before the digits, and a non-empty scheme before
        // that "_". "_1_LEFT" fails the last test.
        if (digits == pos || digits < 2 || name[digits - 1] != '_') continue;
        return std::string(name.substr(0, pos));
    }
    return std::nullopt;
}

AmpliconSet GroupAmplicons(const PrimerList& primers) {
    const int n = primers.count();
    // Sites are used only when there is one per primer. Otherwise no amplicon values, pools or
    // coordinates are read.
    const bool haveSites = primers.sites.size() == static_cast<std::size_t>(n);
    AmpliconSet set;
    set.ampliconOf.assign(static_cast<std::size_t>(n), -1);

    // Keys in separate spaces, so that an amplicon value never meets a name stem.
    std::vector<std::string> keys(static_cast<std::size_t>(n));
    std::vector<std::string> stems(static_cast<std::size_t>(n));
    std::unordered_map<std::string, int> forwardReverseCount;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const std::string& name = primers.names[u];
        if (haveSites && !primers.sites[u].amplicon.empty()) {
            stems[u] = primers.sites[u].amplicon;
            keys[u] = "a\n" + stems[u];
        } else if (auto stem = SchemeAmpliconName(name)) {
            stems[u] = *stem;
            keys[u] = "s\n" + stems[u];
        } else if (name.size() >= 2 && (name.back() == 'F' || name.back() == 'R')) {
            stems[u] = name.substr(0, name.size() - 1);
            keys[u] = "f\n" + stems[u];
            ++forwardReverseCount[keys[u]];
        }
    }
    // A final F or R joins only a partner: "amp12F" alone stays "amp12F".
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // Example: "amp7F" and "amp7R" both count 2 and join as "amp7", while a lone "amp9F" is
        // cleared and becomes an amplicon of its own. Two primers both named "amp7F" also count 2
        // and join, and SharedName then refuses them.
        if (keys[u].starts_with("f\n") && forwardReverseCount[keys[u]] < 2) keys[u].clear();
    }

    std::unordered_map<std::string, int> byKey;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        int a = -1;
        if (!keys[u].empty()) {
            // A new key takes the next amplicon position. Amplicons therefore come out in the
            // order of their first primers, and each keeps its primers in list order.
            auto [it, added] = byKey.try_emplace(keys[u], static_cast<int>(set.amplicons.size()));
            a = it->second;
            if (added) set.amplicons.push_back(Amplicon{stems[u], {}, {}, -1, -1, {}, {}});
        } else {
            // A primer without a key always gets a fresh amplicon, even when another keyless
            // primer has the same name.
            a = static_cast<int>(set.amplicons.size());
            set.amplicons.push_back(Amplicon{primers.names[u], {}, {}, -1, -1, {}, {}});
        }
        set.ampliconOf[u] = a;
        set.amplicons[static_cast<std::size_t>(a)].primers.push_back(i);
    }

    // Only the first amplicon found to share a name is reported. The grouping stands either way.
    for (const Amplicon& amplicon : set.amplicons) {
        if (amplicon.primers.size() < 2) continue;
        set.sharedName = SharedName(primers, amplicon);
        if (set.sharedName) break;
    }

    // Without sites, every amplicon keeps an empty pool and no span.
    if (!haveSites) return set;
    for (Amplicon& amplicon : set.amplicons) {
        bool spanned = true;
        bool placed = false;
        for (int p : amplicon.primers) {
            const PrimerSite& site = primers.sites[static_cast<std::size_t>(p)];
            // An empty pool on an early primer gives way to the first non-empty one. otherPool
            // records only the first pool that differs from it.
            if (amplicon.pool.empty())
                amplicon.pool = site.pool;
            else if (!site.pool.empty() && site.pool != amplicon.pool && amplicon.otherPool.empty())
                amplicon.otherPool = site.pool;
            // An empty reference is the one reference of a table without that column.
            if (site.start < 0 || site.end < 0) {
                // One primer without coordinates leaves the whole amplicon without a span, since
                // its extent is then unknown.
                spanned = false;
                continue;
            }
            if (!placed) {
                placed = true;
                amplicon.reference = site.reference;
                amplicon.start = site.start;
                amplicon.end = site.end;
            } else if (amplicon.reference != site.reference) {
                spanned = false;  // a span across references means nothing
            } else {
                amplicon.start = std::min(amplicon.start, site.start);
                amplicon.end = std::max(amplicon.end, site.end);
            }
        }
        // Clears any partial span, so hasSpan is false for this amplicon.
        if (!spanned || !placed) {
            amplicon.reference.clear();
            amplicon.start = amplicon.end = -1;
        }
    }
    return set;
}

// Ends are exclusive: 100-200 and 200-300 do not overlap, while 100-200 and 199-300 share base
// 199.
bool Overlap(const Amplicon& a, const Amplicon& b) {
    return a.hasSpan() && b.hasSpan() && a.reference == b.reference && a.start < b.end &&
           b.start < a.end;
}

// Spanned amplicons are sorted by reference and start. Each one then scans forward only until a
// later start reaches its end, since every amplicon after that starts later still. The work
// therefore grows with the number of pairs, not with n squared.
std::vector<std::pair<int, int>> OverlappingAmplicons(std::span<const Amplicon> amplicons) {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(amplicons.size()); ++i)
        if (amplicons[static_cast<std::size_t>(i)].hasSpan()) order.push_back(i);
    auto at = [&](int i) -> const Amplicon& { return amplicons[static_cast<std::size_t>(i)]; };
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        if (at(x).reference != at(y).reference) return at(x).reference < at(y).reference;
        if (at(x).start != at(y).start) return at(x).start < at(y).start;
        return x < y;
    });
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const Amplicon& a = at(order[i]);
            const Amplicon& b = at(order[j]);
            if (b.reference != a.reference || b.start >= a.end) break;
            // Each pair is written lower index first. The final sort restores the index order that
            // the span sort changed.
            pairs.emplace_back(std::min(order[i], order[j]), std::max(order[i], order[j]));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<std::pair<int, int>> TilingNeighbours(const PrimerList& primers,
                                                  const AmpliconSet& set) {
    // (scheme, number) per amplicon, from the first of its primers with a
    // scheme name; more digits than a number holds count as no number.
    std::map<std::pair<std::string, std::int64_t>, std::vector<int>> byNumber;
    for (int a = 0; a < static_cast<int>(set.amplicons.size()); ++a) {
        for (int p : set.amplicons[static_cast<std::size_t>(a)].primers) {
            // Only the first primer with a scheme name sets an amplicon's number; the break at the
            // end of this pass stops there.
            const auto stem = SchemeAmpliconName(primers.names[static_cast<std::size_t>(p)]);
            if (!stem) continue;
            // Splits the stem at its final run of digits. "scheme_012" gives the scheme "scheme_"
            // and the number 12, so leading zeros do not make a different number.
            std::size_t digits = stem->size();
            while (digits > 0 && IsDigit((*stem)[digits - 1])) --digits;
            std::string_view number = std::string_view(*stem).substr(digits);
            while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
            // An amplicon whose number has more than 17 digits is left out. At most 17 digits keep
            // n and n + 1 well inside 64 bits.
            if (number.size() > 17) break;
            std::int64_t n = 0;
            for (char c : number) n = n * 10 + (c - '0');
            byNumber[{stem->substr(0, digits), n}].push_back(a);
            break;
        }
    }
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [key, amplicons] : byNumber) {
        // Neighbours are numbers n and n + 1 of the same scheme: "x_3" pairs with "x_4" but not
        // with "y_4" or "x_5". Several amplicons under one number each pair with every amplicon at
        // the next number.
        const auto next = byNumber.find({key.first, key.second + 1});
        if (next == byNumber.end()) continue;
        for (int a : amplicons)
            for (int b : next->second)
                if (a != b) pairs.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(pairs.begin(), pairs.end());
    // Sorted and unique like OverlappingAmplicons, so FindAmpliconOverlaps can merge the two
    // lists.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

AmpliconOverlaps FindAmpliconOverlaps(const PrimerList& primers, const AmpliconSet& set,
                                      bool tiling) {
    AmpliconOverlaps found;
    found.pairs = OverlappingAmplicons(set.amplicons);
    found.fromCoordinates = static_cast<std::int64_t>(found.pairs.size());
    if (tiling) {
        const auto neighbours = TilingNeighbours(primers, set);
        found.fromTiling = static_cast<std::int64_t>(neighbours.size());
        std::vector<std::pair<int, int>> both;
        // A pair found both ways appears once, so the size of pairs can be less than
        // fromCoordinates plus fromTiling.
        std::set_union(found.pairs.begin(), found.pairs.end(), neighbours.begin(), neighbours.end(),
                       std::back_inserter(both));
        found.pairs = std::move(both);
    }
    const auto total = set.amplicons.size();
    const auto unplaced =
        static_cast<std::size_t>(std::count_if(set.amplicons.begin(), set.amplicons.end(),
                                               [](const Amplicon& a) { return !a.hasSpan(); }));
    // One amplicon overlaps nothing, placed or not.
    if (unplaced == 0 || total < 2) return found;
    // Example: 3 of 10 amplicons without a span give "3 of 10 amplicons have no coordinates".
    const std::string which =
        unplaced == total ? "no amplicon has coordinates"
                          : fmt::format("{} of {} amplicons have no coordinates", unplaced, total);
    // Tiling pairs stand in for the unknown spans only when some were found. Otherwise the message
    // also says that no numbered neighbours exist.
    if (tiling && found.fromTiling > 0)
        found.unknown = fmt::format(
            "{} (a reference, a start and an end), so only the neighbours by number in a "
            "scheme's names are taken to overlap",
            which);
    else if (tiling)
        found.unknown = fmt::format(
            "{} (a reference, a start and an end) and no amplicons are numbered one after the "
            "other in a scheme's names (_1_LEFT, _2_LEFT), so overlapping amplicons cannot be "
            "known and may share a pool",
            which);
    else
        found.unknown = fmt::format(
            "{} (a reference, a start and an end), so overlapping amplicons cannot be known "
            "and may share a pool",
            which);
    return found;
}

// Example: "pool2" against "pool10" meets the runs "2" and "10". After leading zeros are dropped,
// the shorter run is the smaller number, so "pool2" comes first. Runs of equal length compare as
// text, which for digits is numeric order.
bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::string_view da = a.substr(i, ei - i);
            std::string_view db = b.substr(j, ej - j);
            while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
            while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // With every compared part equal, the string with fewer characters left over comes first.
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Runs that differ only in leading zeros, as in "a01" and "a1", fall back to plain text order.
    // Only identical strings are then equivalent, so sort followed by unique drops only exact
    // repeats.
    return a < b;
}

// Reads only the sites, so a list without them gives no labels.
std::vector<std::string> PoolLabels(const PrimerList& primers) {
    std::vector<std::string> labels;
    for (const PrimerSite& site : primers.sites)
        if (!site.pool.empty()) labels.push_back(site.pool);
    std::sort(labels.begin(), labels.end(),
              [](const std::string& x, const std::string& y) { return NaturalLess(x, y); });
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    return labels;
}

std::vector<int> PoolGroups(const PrimerList& primers) {
    std::vector<int> groups(static_cast<std::size_t>(primers.count()), 0);
    // Without a site for every primer, all primers share group 0.
    if (primers.sites.size() != groups.size()) return groups;
    std::map<std::string, int> ids;
    // Ids follow the order in which pools first appear in the list, the empty pool included: pools
    // "2", "", "2", "1" give 0, 1, 0, 2.
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] =
            ids.try_emplace(primers.sites[i].pool, static_cast<int>(ids.size())).first->second;
    return groups;
}

}  // namespace vantrel
