// The Options dialog of the analysis program: interface language, the tool bar,
// and the legends, 3D look and line widths of the three single charts. Every
// control acts on the main window the moment it changes; the choices are read
// from the per-user settings store when the main window is first shown
// (rulang) and written back when it closes (storeOptions).
#pragma once

#include "window/Languages.h"
#include "window/View.h"

#include <QDialog>
#include <QString>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace settings {
class Store;
}


class TForm4;

// The charts the Options dialog sets up.

// What the Options dialog changes on the main window; the frame implements it.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // The Graph chart's 3D look.
    virtual bool chart3D() const = 0;
    virtual void setChart3D(bool on) = 0;
    virtual bool legendVisible(ViewId view) const = 0;
    virtual void setLegendVisible(ViewId view, bool visible) = 0;
    // The pen width of the chart's curves.
    virtual void setLineWidth(ViewId view, int width) = 0;
    virtual bool toolBarHidden() const = 0;
    virtual void setToolBarHidden(bool hidden) = 0;
    // The windows the language table is applied to (the about box may be null).
    virtual QWidget* mainWindow() = 0;
    virtual QWidget* aboutBox() = 0;
    // An Options dialog made over this window: the latest is the window's.
    virtual void attachOptions(TForm4* options) = 0;
    // The interface language the dialog has just applied.
    virtual void setLanguage(lang::Language /*language*/) {}
    // The sampling rate of the time labels, the readout and the cursors.
    virtual void setSamplesPerSecond(double /*rate*/) {}
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // Reads the stored options and applies the stored language (first showing
    // of the main window, and the switch to Russian). A missing or mistyped
    // stored number raises settings::SettingsError naming it; the options from
    // that value on keep their states and no language is applied.
    void rulang();
    // Switches to English when the current language is Russian.
    void englang();
    // Writes the eleven stored numbers from the dialog's controls (main window
    // close); nothing when there is no settings store.
    void storeOptions();

    // The interface language code: "Eng", "Rus" or empty (nothing stored).
    QString Lang;

    // Handlers, one per control.
    void Button1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void RadioButton7Click();
    void RadioButton8Click();
    // "Samples per second" edited: a number above 0 takes effect at once;
    // anything else is refused with a message and the field shows the rate
    // in force again.
    void SamplesPerSecondEditExit();
    double samplesPerSecond() const { return samplesPerSecond_; }
    // Sets the rate and the field (a rate that is not above 0 is ignored).
    void setSamplesPerSecond(double rate);

    QGroupBox* GroupBox8 = nullptr;   // "General"
    QGroupBox* GroupBox3 = nullptr;   //   "Language": disabled while a view builds or animates
    QRadioButton* RadioButton3 = nullptr;  // "English"
    QRadioButton* RadioButton4 = nullptr;  // "Russian"
    QGroupBox* GroupBox7 = nullptr;   //   "Menu"
    QCheckBox* CheckBox3 = nullptr;   //     "Hide Toolbar"
    QGroupBox* GroupBox4 = nullptr;   // "Graph"
    QGroupBox* GroupBox1 = nullptr;   //   "Visual"
    QCheckBox* CheckBox2 = nullptr;   //     "Legend"
    QCheckBox* CheckBox1 = nullptr;   //     "3D"
    QGroupBox* GroupBox2 = nullptr;   //   "Line type"
    QRadioButton* RadioButton1 = nullptr;  // "Thin"
    QRadioButton* RadioButton2 = nullptr;  // "Fat"
    QGroupBox* GroupBox5 = nullptr;   // "Phase portrait"
    QGroupBox* GroupBox9 = nullptr;   //   "Visual"
    QCheckBox* CheckBox4 = nullptr;   //     "Legend"
    QGroupBox* GroupBox6 = nullptr;   //   "Line type"
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QGroupBox* GroupBox10 = nullptr;  // "Pseudo-phase portrait"
    QGroupBox* GroupBox12 = nullptr;  //   "Visual"
    QCheckBox* CheckBox5 = nullptr;   //     "Legend"
    QGroupBox* GroupBox11 = nullptr;  //   "Line type"
    QRadioButton* RadioButton7 = nullptr;
    QRadioButton* RadioButton8 = nullptr;
    QPushButton* Button1 = nullptr;   // "OK"
    QLabel* SamplesPerSecondLabel = nullptr;  // "Samples per second:"
    QLineEdit* SamplesPerSecondEdit = nullptr;

private:
    // The main window the options act on: the dialog's owner (none: the
    // options change only the dialog).
    OptionsHost* host() const { return host_; }
    OptionsHost* host_ = nullptr;
    struct StoredOption {
        const char* readName;
        const char* writeName;
        QAbstractButton* control;  // set from the stored value
        QAbstractButton* source;   // stored at close
        bool complement;           // stored as the complement of the source
    };
    std::vector<StoredOption> storedOptions() const;
    // Reads the stored settings into the controls; false when there is no store.
    bool readStoredOptions();
    // Selects the radio button of the language in force (after a switch that
    // could not be stored).
    void showLanguageInForce();
    // Stores "Languages"; nothing when there is no store.
    void storeLanguage(const QString& code);
    // Applies one language table to the main window, this dialog and the About box.
    void applyLanguage(bool russian);
    // Reads "SamplesPerSecond" (missing: the default); the error text for a
    // stored value that is not a rate, empty when it is one.
    QString readSamplesPerSecond(const settings::Store& store);
    double samplesPerSecond_ = 2;
    QString rateError_;  // the stored rate's error, said after the language
    bool checkingRate_ = false;
};

