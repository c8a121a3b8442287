// The preview of a delimited text file before it is loaded: the first rows as
// they will be split, and the encoding, delimiter, decimal mark, header line
// and first data line the reader found, each changeable; the preview follows
// every change at once. What the reader decided and why is listed under the
// table, and a choice it found close is shown as a warning above the
// buttons. OK takes the settings shown, Cancel leaves everything as it was.
//
// The dialog is built with its English texts; a program with a language table
// sets the captions of the labels and buttons by their object names.
#pragma once

#include "io/delimited.h"
#include "io/timebase.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ui {

class TimeBaseBox;

class DelimitedPreview : public QDialog {
    Q_OBJECT
public:
    // Rows of data the preview shows.
    static constexpr std::size_t kPreviewRows = 50;
    // Reads the file (its first megabytes for a large one) and the reader's
    // findings; IoError when the file cannot be read or split at all.
    explicit DelimitedPreview(const QString& fileName, QWidget* parent = nullptr);

    // The settings the controls show, as overrides for the whole file.
    io::DelimitedOptions options() const;
    // The last preview; nothing while the settings give no table.
    const std::optional<io::DelimitedResult>& preview() const { return preview_; }
    const QString& fileName() const { return fileName_; }
    // The time base chosen for the table (the Options' rate when none), and
    // that rate, which the program gives.
    io::TimeBaseChoice timeBase() const;
    void setOptionsRate(double rate);

    // The delimiter list's entries in the interface's language (English at start).
    void setDelimiterCaptions(bool russian);
    // What the reader's decisions, warnings and notes say, in the interface's
    // language (a line at a time; note: a line of the notes, which also holds
    // the file's own lines); none: as the reader says them.
    using ReportWords = std::function<QString(const QString& line, bool note)>;
    void setReportWords(ReportWords say);

    QLabel* EncodingLabel;
    QComboBox* EncodingBox;
    QLabel* DelimiterLabel;
    QComboBox* DelimiterBox;
    QLabel* DecimalLabel;
    QComboBox* DecimalBox;
    QLabel* HeaderLineLabel;
    QSpinBox* HeaderLineBox;  // 0: no header
    QLabel* FirstDataLineLabel;
    QSpinBox* FirstDataLineBox;
    QTableWidget* PreviewTable;
    QLabel* NotesLabel;
    QPlainTextEdit* NotesBox;  // the metadata and comment lines left out of the table
    QLabel* DecisionsLabel;    // what was decided and why, one line each
    QLabel* WarningLabel;      // the reader's warnings: ragged lines, a close choice, a separator it could not tell
    TimeBaseBox* TimeBase;     // the time base, on the rows shown
    QLabel* ProblemLabel;      // why the settings give no table
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void showResult(const io::DelimitedResult& r);
    void refresh();

    QString fileName_;
    std::string bytes_;
    std::optional<io::DelimitedResult> preview_;
    bool updating_ = false;
    ReportWords say_;
};

// The delimiters the preview offers, in its list's order, and each one's
// entry in the list: "Tab", "Semicolon ;", "Comma ,", "Pipe |", "Spaces",
// "None (one column)", or in Russian.
inline constexpr io::Delimiter kDelimiters[] = {io::Delimiter::Tab,  io::Delimiter::Semicolon, io::Delimiter::Comma,
                                                io::Delimiter::Pipe, io::Delimiter::Blanks,    io::Delimiter::None};
QString delimiterCaption(io::Delimiter delimiter, bool russian);

// Answers the preview instead of the user (tests): true for OK.
using PreviewHook = std::function<bool(DelimitedPreview& dialog)>;
PreviewHook& previewHook();

// Shows the preview (or its hook); the settings on OK, nothing on Cancel.
std::optional<io::DelimitedOptions> runDelimitedPreview(DelimitedPreview& dialog);

}  // namespace ui
