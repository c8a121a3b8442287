// The two interface languages of the analysis program, as one table of texts.
//
// The windows are built with their design texts (English). Each row of the
// table names one or more controls of one window by objectName, the property
// it sets, and the text for each language; applying a language walks the table
// and sets every row. Some English texts differ from the design texts (the menu
// items lose their accelerator marks, "Data base", "5 graphs", ...), so the
// table keeps the design text too.
#pragma once

#include "window/AxesControls.h"

#include "charts/readout.h"
#include "encoders/encoder.h"
#include "core/smoother_list.h"
#include "widgets/timebasebox.h"

#include <QString>

#include <optional>
#include <QStringList>
#include <vector>

class QObject;
class QWidget;

namespace lang {

enum class Language { English, Russian };

// The window a row belongs to (control names repeat between windows). The
// preview of delimited text (widgets/delimitedpreview.h) is made for each file
// opened, so its rows are a table of their own.
enum class Window { Main, Options, About, Preview, Picture, Animation };

enum class Property {
    Caption,        // text of an action, button, label or menu item; title of a
                    // menu, frame or dialog; the text of a tab page's tab
    Hint,           // tool tip
    CaptionAndHint,
};

struct Row {
    Window window;
    QStringList objects;  // every one gets the same text
    Property property;
    QString design;
    QString english;
    QString russian;

    const QString& text(Language language) const { return language == Language::Russian ? russian : english; }
};

// The whole table, main window first, then the Options dialog and the About box.
const std::vector<Row>& table();

// The windows a language is applied to; any may be null (its rows are skipped).
struct Windows {
    QWidget* main = nullptr;
    QWidget* options = nullptr;
    QWidget* about = nullptr;
};

// Sets every text of the table in that language.
void apply(Language language, const Windows& windows);
// The rows of the delimited text preview, and setting them in that language.
const std::vector<Row>& previewTable();
void applyPreview(Language language, QWidget* preview);
// The rows of the picture dialog (made for each save), setting them, and the
// picture filters of SaveDialog1 in that language, the bitmap filter first.
const std::vector<Row>& pictureTable();
void applyPicture(Language language, QWidget* dialog);
QStringList pictureFilters(Language language);
// The filters of OpenDialog1 in that language: those of the file kinds, the
// same in both, then "All supported files".
QStringList openFilters(Language language);
// The filter of the project dialogs (Open project, Save project as).
QString projectFilter(Language language);

// The control of that name in a window: the window itself when the name is its
// own, otherwise the first object of that name that belongs to it (not to a
// dialog it owns). Null when there is none.
QObject* findControl(QWidget* window, const QString& name);

// Reading and setting a row's property on one control.
QString caption(const QObject* control);
void setCaption(QObject* control, const QString& text);
QString hint(const QObject* control);
void setHint(QObject* control, const QString& text);

// The words of the charts' readout, cursors and statistics table; apply()
// gives them to every chart of the main window.
readout::Words readoutWords(Language language);

// The rows of the animation dialog (made for each save), setting them (the
// format list too), and the save dialog's filter of a format.
const std::vector<Row>& animationTable();
void applyAnimation(Language language, QWidget* dialog);
QString animationFilter(Language language, encoders::Format format);
// The progress dialog's text while NAME is made.
QString savingAnimationText(Language language, const QString& fileName);
// "Save animation..." on a tab with nothing constructed, or on the data tab.
QString nothingToAnimateText(Language language);
// The portraits' section kinds (None, Level crossing, Maxima, Stroboscopic)
// and crossing directions (up, down, both).
QStringList sectionKinds(Language language);
QStringList sectionDirections(Language language);
// What "Suggest tau" of the delay view found: the first minimum of the
// mutual information on its bins, the first zero of the autocorrelation
// (none: not within the delays looked at), and whether they disagree.
QString delaySuggestionText(Language language, std::optional<int> mi, int bins, std::optional<int> acf,
                            bool disagree);
// An animation of more frames than are made.
QString tooManyFramesText(Language language, double frames, double seconds, int fps, int most);

// The text a chart shows while a long curve of it is being drawn aside;
// apply() gives it to every chart of the main window.
QString drawingText(Language language);

// The hint of a lambda readout on a quantised column whose steps the curve of
// GCV's lambda followed: the step, GCV's lambda, and that lambda was raised.
QString quantisedColumnNote(Language language, const QString& step, const QString& gcvLambda);

// The error boxes of a construction that ran out of memory, and of an error
// that is no std::exception.
QString constructionOutOfMemoryText(Language language);
QString unexpectedErrorText(Language language);

// The name of a column whose header the file does not give (n from 1).
QString untitledColumn(Language language, int n);
// A smoother's name in the interface language, as legends and the readout
// say which smoothing made a curve (its caption in the list, or its Russian
// short name).
QString smootherName(Language language, core::Method method);
// The typed limits dialog's words in that language.
LimitsWords limitsWords(Language language);

// What the delimited text reader (its decisions and warnings; with note, a
// line of its notes) and the time base's report say, in Russian.
QString russianReport(const QString& text, bool note);
// An error the window raises or passes on (the smoothers' refusals of their
// parameters or of a column) in Russian; any other text as it is.
QString russianError(const QString& english);
// The words of the time base's list and report in that language; apply()
// and applyPreview() give them to the time base boxes.
ui::TimeBaseBox::Words timeBaseWords(Language language);

// The word a lambda field takes for a lambda chosen by cross-validation
// ("auto", or its Russian word), either read in both languages (any case), and the
// field's hint. Projects keep "auto".
QString autoLambdaWord(Language language);
bool isAutoLambda(const QString& text);
QString lambdaHint(Language language);

// The Spectrum tab's texts that are not captions of its controls: the
// items of its lists (in the order of the core's enums), the range said
// under Construct, the ridge's readout, the axes' and tables' words.
struct SpectrumWords {
    QStringList scalings;   // amplitude, PSD, ASD
    QStringList windows;    // rectangular, Hann, Hamming, Blackman, flat top
    QStringList detrends;   // none, mean, linear
    QStringList baselines;  // none, constant, linear, slow sine
    QString wholeRecord;    // no cursors
    QString cursorRange;    // %1, %2: the cursors' times in seconds
    QString ridge;          // %1 the time (s), %2 the ridge's frequency (Hz)
    QString amplitude;      // the amplitude axis's name
    QString residual;
    QString value;
    QString deltaPeaks;
    QString badSegment;     // %1 the text typed
    QString wholeSegment;   // the segment's box when empty: the whole record
};
SpectrumWords spectrumWords(Language language);

// The Graph tab's "Construct" caption in Russian.
QString russianConstructCaption();

// The pause button's caption while the animation runs or is paused.
QString stopCaption(Language language, bool paused);
// The busy dialog of a long construction, and its button (also the button
// of the dialog while a file is read).
QString busyText(Language language);
QString abortText(Language language);
// The busy dialog while a file is read ("Reading NAME...").
QString readingText(Language language, const QString& fileName);
// What the help command says when its page is there but nothing could open
// it (no web browser), with where the page is.
QString helpNotOpenedText(Language language, const QString& page);
// The Options dialog's samples per second typed as something it cannot use.
QString badSamplesPerSecondText(Language language, const QString& typed);

// A column read for a construction that holds no number, or (on the table's
// times) no value with a time.
QString noNumberText(Language language);
QString noTimedValueText(Language language, const QString& header);
// The column lists a construction reads, as its messages name them.
enum class ColumnList { Phase, PseudoX, PseudoY, FiveChart, Delay, Spectrum };
// Nothing chosen in a column list, or typed text that is no column's header
// (typed empty: nothing); chart: 1 to 5, for FiveChart.
QString pickColumnText(Language language, ColumnList list, int chart, const QString& typed);

}  // namespace lang
