#include "widgets/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace ui {

namespace {
bool russianAsked = false;
}  // namespace

bool qtTranslationsRussian()
{
    return russianAsked;
}

void useQtTranslations(bool russian)
{
    russianAsked = russian;
    static QPointer<QTranslator> installed;
    if (russian && !installed) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            && QCoreApplication::installTranslator(translator))
            installed = translator;
        else
            delete translator;
    } else if (!russian && installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed.data();
    }
}

}  // namespace ui
