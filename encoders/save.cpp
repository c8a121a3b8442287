#include "encoders/encoder.h"

#include "io/savefile.h"

namespace encoders {

void saveAnimation(const QString& fileName, const QByteArray& bytes)
{
    try {
        io::saveFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw EncodeError(QStringLiteral("Cannot write the animation %1: ").arg(fileName).toStdString() + e.reason());
    }
}

}  // namespace encoders
