// What the frame needs of a chart tab, and the list of them. The frame,
// projects, pictures, printing, the Options dialog and `quorvex render` loop
// over the list and speak to each view through this interface; none of them
// names a view's controls. A view constructs from a record (the columns, the
// smoothing and its settings) as its Construct does from its controls, and
// gives the records of the curves it shows.
#pragma once

#include "window/AxesControls.h"

#include "charts/units.h"
#include "core/smoother_list.h"
#include "io/project.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>

#include <span>
#include <string_view>

class Animation;
class Chart;
namespace charts {
struct TimeCueSettings;
}
class ConstructionLock;
class QAction;
class QComboBox;
class QWidget;
class SharedState;
class View;

// The chart tabs, in the order of the tab host.
enum class ViewId { Graph, Phase, PseudoPhase, FiveGraphs, Delay, Spectrum };
inline constexpr int kViewCount = 6;

// What a view is made with: the shared state, the lock, the frame's actions
// that the Graph tab runs and enables, and the window its messages go over.
struct ViewContext {
    SharedState& state;
    ConstructionLock& lock;
    struct Actions {
        QAction* Clear;
        QAction* Abort;
        QAction* SS;
        QAction* Undo;
        QAction* Redo;
    } actions;
    QWidget* window;
};

struct ViewInfo {
    ViewId id;
    std::string_view word;     // the command line's name: "graph"
    const char* objectName;    // the view's: "GraphView"
    const char* tabName;       // its tab page's: "TabSheet2"
    const char* caption;       // the tab's design caption (English)
    int columns;               // columns one construction draws
    int curves;                // constructions the view shows at once (the Graph tab: six curves)
    bool offersNone;           // "No" smoothing is offered
    bool offersDerivative;     // a curve may be the derivative
    bool animatesAlways;       // Construct always animates (the five graphs)
    // Its one chart is a page of Print and one of the three single-chart
    // pictures, the file name's suffix given ("", "-pp", "-ppp"); null: not.
    const char* pictureSuffix;
    // The records of its curves are kept in projects.
    bool inProjects;
    // It has a smoothing group (SmootherControls), offering every method of
    // the list (the ones that smooth when it does not offer "No").
    bool smoothingGroup;
    // Makes the view on its tab page.
    View* (*make)(QWidget* tab, const ViewContext& context);
};

// Every view, in ViewId's order (viewInfo(id) indexes it; a test checks).
std::span<const ViewInfo> viewList();
const ViewInfo& viewInfo(ViewId id);
const ViewInfo* viewByWord(std::string_view word);
// "graph, phase, pseudo or five".
std::string viewWords();

// One construction of a view.
struct CurveRecord {
    QList<int> columns;  // as many as the view's columns
    core::Method method = core::Method::None;
    int degree = 7;      // least squares
    // The degree text recorded (the degree label as the project has it);
    // empty: the degree.
    QString degreeText;
    io::SmoothingParameters parameters;  // lambda, or window and order, as text
    bool derivative = false;
    bool operator==(const CurveRecord&) const = default;
};

class View : public QObject {
    Q_OBJECT
public:
    View(ViewId id, QWidget* tab, QObject* parent);
    ViewId id() const { return id_; }
    const ViewInfo& info() const { return viewInfo(id_); }
    QWidget* tab() const { return tab_; }

    // Its charts, top to bottom.
    virtual QList<Chart*> charts() const = 0;
    // Its charts whose X is time, which linked time axes move together (none
    // by default), and whether that time is in seconds (else each chart's
    // own span: 0 .. 1, or sample indexes).
    virtual QList<Chart*> timeCharts() const { return {}; }
    virtual bool timeInSeconds() const { return inUnits(); }
    // The chart the Options dialog's legend and line width apply to (none:
    // the view has no such option).
    virtual Chart* optionsChart() const { return nullptr; }
    // The pen width of its curves (the Options dialog's thin and fat lines);
    // nothing for a view without that option.
    virtual void setLineWidth(int /*width*/) {}
    // Lays out what follows the size: the tab page's size and the window's
    // outer size.
    virtual void layOut(QSize tab, QSize window) = 0;
    // There is a table to construct from.
    virtual void setReady(bool ready) = 0;
    virtual bool animating() const = 0;
    // Its lists of columns, filled with the table's headers.
    virtual QList<QComboBox*> columnLists() const = 0;
    // A new table, or a project to rebuild: nothing drawn, nothing to redo.
    virtual void clearForTable() = 0;
    // Sets the controls to record and constructs at once (an animation is run
    // to its end); the view records the curve as its Construct does.
    virtual void construct(const CurveRecord& record) = 0;
    // A project's records of this view, drawn again in order; a view may
    // start from its own choice when there are none.
    virtual void rebuild(const QList<CurveRecord>& records)
    {
        for (const CurveRecord& r : records)
            construct(r);
    }
    // The records of the curves shown, in order.
    virtual QList<CurveRecord> records() const = 0;

    // Settings of its own a project keeps in named blocks after its other
    // lines (io::ProjectBlock); none by default, so a project is what it
    // was unless the view has something to keep.
    virtual QList<io::ProjectBlock> projectBlocks() const { return {}; }
    // Once a project has been read aside, before anything changes: throws
    // io::IoError naming the file and line to refuse a block it cannot use.
    // Runs on the window's thread (a reading aborted in its busy dialog goes
    // on aside without the views) and looks at the lines only.
    virtual void checkProjectBlocks(const io::ProjectLines& /*lines*/) const {}
    // Once the project's table, time base and axes are set and before
    // rebuild(): takes the settings of its blocks (a project without them
    // gives the view's defaults).
    virtual void takeProjectBlocks(const io::ProjectLines& /*lines*/) {}

    // The time cues of a portrait (colour by time, trail, markers), set as
    // its controls set them and drawn on what it draws; false for a view
    // without them.
    virtual bool setTimeCues(const charts::TimeCueSettings& /*cues*/) { return false; }
    // The delay of a delay embedding, in samples; false for a view without one.
    virtual bool setDelay(int /*samples*/) { return false; }
    // Cursor A of the Graph tab: for each curve it lies on, the curve's
    // column and the time in seconds of its point nearest the cursor (empty:
    // no cursor). A portrait of one of the columns marks its point of that time.
    virtual void showGraphCursor(const QList<QPair<int, double>>& /*columnTimes*/) {}
    // The pages Print gives while this view's tab is shown, one chart a
    // page; none (the default): the three charts of the single-chart pictures.
    virtual QList<Chart*> printPages() const { return {}; }

    // Saving the construction as an animation file (window/AnimationExport.h):
    // the view's one animation; construct as construct() does but animated,
    // the animation left running for the caller to step (hand-stepped, see
    // Animation::setHandStepped); and, while it runs, the steps it takes from
    // its start to its last.
    virtual Animation* animation() const = 0;
    // Whether the view's construction can be animated at all (a view that
    // only draws at once has nothing to save as an animation).
    virtual bool animates() const { return true; }
    virtual void constructAnimated(const CurveRecord& record) = 0;
    virtual int animationSteps() const = 0;
    // The Graph tab's animation was aborted (the phase portrait's captions
    // go with it).
    virtual void graphAnimationAborted() {}

    // The axes: normalised (the design's drawing, the default) or in units.
    enum class Axes { Normalised, InUnits };
    Axes axes() const { return axes_; }
    bool inUnits() const { return axes_ == Axes::InUnits; }
    // Sets the choice and its radio buttons; axesChanged() then asks the
    // frame to draw the view's curves again.
    void setAxes(Axes axes);
    // The typed limits of the axes in units, applied at once.
    const units::Limits& limits() const { return limits_; }
    void setLimits(const units::Limits& limits);
    // The axes' radio buttons and Limits button (enabled while no
    // construction runs).
    AxesControls& axesControls() { return axesControls_; }

signals:
    // A curve has been constructed (the project has something new to save).
    void constructed();
    // The axes were chosen anew: the curves shown are to be drawn again.
    void axesChanged();
    // A point of this view was clicked: the Graph tab's cursor A goes to the
    // sample of this column at this time (seconds).
    void timePicked(int column, double seconds);

protected:
    // Builds the axes' group at (x, y) of the tab, its controls suffixed k.
    void buildAxes(int k, int x, int y, QWidget* messageParent);
    // The view's charts take the limits (the view's axes in units).
    virtual void applyLimits() {}
    // The titles of the axes the limits dialog names.
    virtual QString xTitle() const { return QStringLiteral("x"); }
    virtual QString yTitle() const { return QStringLiteral("y"); }
    // The interface is Russian (for the limits dialog).
    virtual bool russian() const { return false; }

private:
    ViewId id_;
    QWidget* tab_;
    Axes axes_ = Axes::Normalised;
    units::Limits limits_;
    AxesControls axesControls_;
};
