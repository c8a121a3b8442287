#include "window/View.h"

#include "window/DelayView.h"
#include "window/FiveGraphsView.h"
#include "window/GraphView.h"
#include "window/PhaseViews.h"
#include "window/SpectrumView.h"

#include "window/Construction.h"
#include "window/Languages.h"

#include "core/words.h"

#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

namespace {

template <class V>
View* make(QWidget* tab, const ViewContext& c)
{
    return new V(tab, c.state, c.lock, c.window);
}

View* makeGraph(QWidget* tab, const ViewContext& c)
{
    return new GraphView(tab, c.state, c.lock, c.actions, c.window);
}

const std::vector<ViewInfo>& list()
{
    static const std::vector<ViewInfo> views = {
        {ViewId::Graph, "graph", "GraphView", "TabSheet2", "Graph", 1, 6, true, true, false, "", true, true, makeGraph},
        {ViewId::Phase, "phase", "PhaseView", "TabSheet3", "Phase portrait", 1, 1, false, false, false, "-pp", true, true, make<PhaseView>},
        {ViewId::PseudoPhase, "pseudo", "PseudoPhaseView", "TabSheet4", "Pseudo-phase portrait", 2, 1, false, false, false, "-ppp", true, true,
         make<PseudoPhaseView>},
        {ViewId::FiveGraphs, "five", "FiveGraphsView", "TabSheet5", "5 Graphs", 5, 1, true, false, true, nullptr, false, true, make<FiveGraphsView>},
        {ViewId::Delay, "delay", "DelayView", "TabSheet6", "Delay embedding", 1, 1, true, false, false, nullptr, false, false, make<DelayView>},
        {ViewId::Spectrum, "spectrum", "SpectrumView", "TabSheet7", "Spectrum", 1, 1, true, false, false, nullptr, false, true,
         make<SpectrumView>},
    };
    return views;
}

}  // namespace

std::span<const ViewInfo> viewList()
{
    return list();
}

const ViewInfo& viewInfo(ViewId id)
{
    return list().at(static_cast<std::size_t>(id));
}

const ViewInfo* viewByWord(std::string_view word)
{
    for (const ViewInfo& v : list())
        if (v.word == word)
            return &v;
    return nullptr;
}

std::string viewWords()
{
    std::vector<std::string_view> words;
    for (const ViewInfo& v : list())
        words.push_back(v.word);
    return core::listWords(words);
}

View::View(ViewId id, QWidget* tab, QObject* parent) : QObject(parent), id_(id), tab_(tab)
{
    setObjectName(QString::fromLatin1(info().objectName));
}

void View::setAxes(Axes axes)
{
    const bool changed = axes != axes_;
    axes_ = axes;
    if (axesControls_.group)
        axesControls_.choose(axes == Axes::InUnits);
    if (changed)
        emit axesChanged();
}

void View::setLimits(const units::Limits& limits)
{
    limits_ = limits;
    applyLimits();
}

void View::buildAxes(int k, int x, int y, QWidget* messageParent)
{
    axesControls_ = AxesControls::build(tab_, k, x, y);
    QObject::connect(axesControls_.inUnits, &QRadioButton::toggled, this, [this, messageParent](bool units) {
        try {
            setAxes(units ? Axes::InUnits : Axes::Normalised);
        } catch (const std::exception& e) {
            construction::report(messageParent, e);
        }
    });
    QObject::connect(axesControls_.limits, &QPushButton::clicked, this, [this, messageParent] {
        try {
            const lang::Language language = russian() ? lang::Language::Russian : lang::Language::English;
            if (const std::optional<units::Limits> typed =
                    askLimits(messageParent, limits_, xTitle(), yTitle(), lang::limitsWords(language)))
                setLimits(*typed);
        } catch (const std::exception& e) {
            construction::report(messageParent, e);
        }
    });
}
