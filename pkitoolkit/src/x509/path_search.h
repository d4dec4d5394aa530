// The one search for certification paths: every path from a target to an anchor, or to a root
// that signed itself, depth first and within bounds, so that a pool of many CAs of one name cannot
// make it run long. Header only and generic over the certificate type, so that each validator
// searches its own certificates and then judges each path by its own rules.
//
// `Rules` answers for the certificate type:
//   bool namesIssuer(const C& issuer, const C& certificate)  the issuer's subject is the name
//       that the certificate gives for its issuer
//   bool signs(const C& issuer, const C& certificate)  a signature check, which the bounds count
//   bool likelier(const C& first, const C& second)  `first` is to be tried before `second`
// Certificates are compared with ==.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace pkitoolkit {

struct PathBounds {
    size_t longestPath = 10;
    int mostSignatureChecks = 256;
    // Of those to anchors, and apart from them of those to other roots.
    size_t mostPaths = 8;
};

template <class Certificate, class Rules>
class PathSearch {
public:
    using Path = std::vector<Certificate>;

    PathSearch(std::span<const Certificate> cas, std::span<const Certificate> anchors, Rules rules,
               PathBounds bounds = {})
        : rules_(std::move(rules)),
          bounds_(bounds),
          anchors_(anchors.begin(), anchors.end()),
          checksLeft_(bounds.mostSignatureChecks) {
        for (const auto& list : {cas, anchors}) {
            for (const Certificate& certificate : list) {
                if (std::ranges::find(pool_, certificate) == pool_.end()) {
                    pool_.push_back(certificate);
                }
            }
        }
        // An order of their own, so that the order in which they were given changes nothing.
        std::ranges::sort(pool_, [&](const Certificate& a, const Certificate& b) {
            return isAnchor(a) != isAnchor(b) ? isAnchor(a) : rules_.likelier(a, b);
        });
    }

    // Those that end at an anchor first. Each path starts with the target.
    std::vector<Path> pathsFrom(const Certificate& target) {
        Path path = {target};
        extend(path);
        std::ranges::move(toOthers_, std::back_inserter(toAnchors_));
        return std::move(toAnchors_);
    }

private:
    bool isAnchor(const Certificate& certificate) const {
        return std::ranges::find(anchors_, certificate) != anchors_.end();
    }

    void extend(Path& path) {
        const Certificate top = path.back();
        // Paths to other roots are kept as well but end no search, so that they hide no anchor.
        if (isAnchor(top) || rules_.signs(top, top)) {
            std::vector<Path>& found = isAnchor(top) ? toAnchors_ : toOthers_;
            if (found.size() < bounds_.mostPaths) {
                found.push_back(path);
            }
            return;
        }
        for (const Certificate& ca : pool_) {
            if (toAnchors_.size() < bounds_.mostPaths && path.size() < bounds_.longestPath &&
                rules_.namesIssuer(ca, top) && std::ranges::find(path, ca) == path.end() &&
                checksLeft_-- > 0 && rules_.signs(ca, top)) {
                path.push_back(ca);
                extend(path);
                path.pop_back();
            }
        }
    }

    Rules rules_;
    PathBounds bounds_;
    Path anchors_;
    Path pool_;
    int checksLeft_;
    std::vector<Path> toAnchors_;
    std::vector<Path> toOthers_;
};

}  // namespace pkitoolkit
