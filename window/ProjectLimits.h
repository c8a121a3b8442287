// The typed limits of the views' axes in units, as a project keeps them: a
// block "limits" after the project's other lines, one line per view with
// limits, "WORD X-FROM X-TO Y-FROM Y-TO" (the view's word, each limit a number
// or "auto"). A project whose views have no limits has no such block, and is
// what it was.
#pragma once

#include "charts/units.h"
#include "io/project.h"

#include <QList>
#include <string_view>

namespace project_limits {

inline constexpr std::u16string_view kBlockName = u"limits";

struct ViewLimits {
    std::string_view word;  // the view's ("graph", "phase", ...)
    units::Limits limits;
    bool operator==(const ViewLimits&) const = default;
};

// The block for these views' limits; none when no view has any.
QList<io::ProjectBlock> blocks(const QList<ViewLimits>& views);

// The limits the project keeps, for the views whose words are listed (a view
// the file does not name has none). io::IoError "NAME: line N: ..." for a
// line that names no view, a view twice, or a limit that is neither a number
// nor "auto".
QList<ViewLimits> read(const io::ProjectLines& lines);

}  // namespace project_limits
