// "Save animation...": the current tab's construction (or that of the chart
// whose pop-up menu was opened) as an animated GIF, an animated WebP, an MP4
// or a WebM file, made offline (window/AnimationExport.h) with a progress
// dialog and its Abort button.
#include "window/Main.h"

#include "charts/chart.h"
#include "window/AnimationExport.h"
#include "window/Languages.h"
#include "io/settings.h"
#include "widgets/errorhandler.h"

#include <QFileDialog>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTabWidget>

#include <utility>

animation::Choice TForm1::animationChoice() const
{
    if (lastAnimation_)
        return *lastAnimation_;
    try {
        if (const auto store = settings::Store::open())
            return animation::Choice::fromText(store->readString(QStringLiteral("AnimationChoice")));
    } catch (const settings::SettingsError&) {
        // A store that cannot be read, or a number under the name: the defaults.
    }
    return {};
}

void TForm1::rememberAnimationChoice(const animation::Choice& choice)
{
    lastAnimation_ = choice;
    auto store = settings::Store::open();
    if (!store)
        return;  // the store is never created here
    store->writeString(QStringLiteral("AnimationChoice"), choice.toText());
    store->save();
}

void TForm1::SaveAnimationActionExecute()
{
    Chart* popup = std::exchange(popupChart_, nullptr);
    const lang::Language language = this->language();
    View* view = nullptr;
    for (View* v : views_)
        if (popup ? v->charts().contains(popup) : v->tab() == PageControl1->currentWidget())
            view = v;
    const QList<CurveRecord> records = view && view->animates() ? view->records() : QList<CurveRecord>();
    if (records.isEmpty()) {
        ui::showMessage(this, lang::nothingToAnimateText(language));
        return;
    }
    const QList<Chart*> charts = view->charts();
    // One chart: the pop-up menu's, else the one that has the focus, else the first.
    Chart* one = popup;
    for (Chart* c : charts)
        if (!one && c->hasFocus())
            one = c;
    if (!one)
        one = charts.front();

    animation::AnimationDialog dialog(animationChoice(), one->size(), pictures::shownSize(charts), charts.size() == 1,
                                      this);
    lang::applyAnimation(language, &dialog);
    const std::optional<animation::Choice> picked = animation::runDialog(dialog);
    if (!picked)
        return;
    rememberAnimationChoice(*picked);

    const QString extension = encoders::extension(picked->format);
    SaveDialog3->setNameFilters({lang::animationFilter(language, picked->format)});
    SaveDialog3->setDefaultSuffix(extension);
    const std::optional<ui::FileChoice> file = ui::runFileDialog(*SaveDialog3);
    if (!file)
        return;
    QString name = file->fileName;
    if (!name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        name += QLatin1Char('.') + extension;

    animation::Request request;
    request.format = picked->format;
    request.fileName = name;
    request.charts = picked->wholeView ? charts : QList<Chart*>{one};
    const QSize pixels = picked->screenSize ? pictures::shownSize(request.charts) : QSize(picked->widthPx, picked->heightPx);
    request.geometry = pictures::geometryForPixels(pixels, pictures::kScreenDpi);
    request.fps = picked->fps;
    if (!picked->ownPace)
        request.seconds = picked->seconds;
    request.language = language;

    auto* made = new animation::Export(*view, records, request, this);
    made->setObjectName("AnimationExport");
    auto* progress = new QProgressDialog(lang::savingAnimationText(language, name), lang::abortText(language), 0, 1, this);
    progress->setObjectName("AnimationProgress");
    progress->setWindowTitle(ui::applicationTitle());
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    // The bar is set directly: the dialog's own setValue runs the event loop
    // from inside the export's notes.
    auto* bar = new QProgressBar(progress);
    bar->setObjectName("AnimationProgressBar");
    bar->setRange(0, 1);
    progress->setBar(bar);
    connect(made, &animation::Export::progress, bar, [bar](int done, int frames) {
        bar->setMaximum(std::max(frames, 1));
        bar->setValue(std::min(done, std::max(frames, 1)));
    });
    connect(progress, &QProgressDialog::canceled, made, &animation::Export::abort);
    connect(made, &animation::Export::finished, this, [this, made, progress](animation::Export::Outcome outcome) {
        progress->disconnect(made);
        progress->hide();
        progress->deleteLater();
        made->deleteLater();
        if (outcome == animation::Export::Outcome::Failed && !made->error().isEmpty())
            ui::showMessage(this, made->error(), ui::MessageKind::Error);
    });
    progress->show();
    made->start();
}
