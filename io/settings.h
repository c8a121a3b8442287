// The per-user settings store of the toolset: the analysis program's options
// and language, and the folder every program's file dialogs start in.
//
// One text file, "SoftWare/Quorvex System.conf" in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config), holds named values, one per line:
//
//     Languages=Rus
//     HT=dword:00000001
//
// A value is either a string (written as itself) or a 32-bit number (written
// "dword:" and eight hex digits). Names are matched without regard to case and
// each value keeps its kind: asking for a number where a string is stored is an
// error that names the value. The program only opens the file; it never creates
// it (the install step does), so a missing file means "no stored settings".
// Every write replaces the file atomically.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace settings {

// A failure of the store: the message is ready to be shown as it stands.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Full name of the per-user store file, from the environment.
QString storeFileName();

class Store {
public:
    // Reads the store file; no value when the file does not exist. A file that
    // exists but cannot be read raises SettingsError.
    static std::optional<Store> open(const QString& fileName = storeFileName());

    const QString& fileName() const { return fileName_; }

    // The string value of that name; empty when there is none. A number stored
    // under the name raises SettingsError naming it.
    QString readString(const QString& name) const;
    // The number of that name. A missing value, or a string stored under the
    // name, raises SettingsError naming it.
    std::uint32_t readNumber(const QString& name) const;
    // Whether a value of that name is stored, and whether it is a number.
    bool contains(const QString& name) const { return find(name) != nullptr; }
    bool holdsNumber(const QString& name) const
    {
        const Line* line = find(name);
        return line && line->number;
    }

    // Set a value in memory (replacing one of the same name, whatever its case
    // or kind); save() writes them.
    void writeString(const QString& name, const QString& value);
    void writeNumber(const QString& name, std::uint32_t value);

    // Writes the values back to the file atomically. When the file has gone
    // meanwhile nothing is written (the store is never created here); returns
    // whether it was written. A failing write raises SettingsError and leaves
    // the old file whole.
    bool save() const;

    // The file's text as save() writes it.
    QString text() const;

private:
    struct Line {
        QString raw;           // the line as read (comments, malformed lines)
        QString name;          // empty for lines that hold no value
        bool number = false;
        QString text;          // string value
        std::uint32_t value = 0;
    };
    const Line* find(const QString& name) const;
    Line& slot(const QString& name);

    QString fileName_;
    std::vector<Line> lines_;
};

// The number format of the store: "dword:" and eight lower-case hex digits.
QString formatNumber(std::uint32_t value);
// Parses that format (hex digits in either case); no value for anything else.
std::optional<std::uint32_t> parseNumber(const QString& text);

}  // namespace settings
