/*
 * Converts between a 64-hex-digit key and its base32 recovery code. fromKey appends a 3-byte
 * checksum from libsodium's generic hash, packs 5 bits per character and puts a dash after every
 * group of four. toKey unpacks the bits, skips dashes and whitespace and maps look-alike letters
 * through valueOf. It checks the length and then the checksum before returning lower-case hex.
 */
#include "services/security/recovery_code.h"

#include "base/app_exception.h"

#include <QByteArray>

#include <sodium.h>

namespace {
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kKeyBytes = 32;
constexpr int kCheckBytes = 3;
// 35 bytes are 280 bits, exactly 56 five-bit characters, so no bits are left over at the end.
constexpr int kCodeChars = (kKeyBytes + kCheckBytes) * 8 / 5; // 56

QByteArray checksum(const QByteArray &key)
{
    QByteArray sum(kCheckBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(sum.data()), kCheckBytes,
        reinterpret_cast<const unsigned char *>(key.constData()), std::size_t(key.size()), nullptr, 0);
    return sum;
}

// Returns -1 for anything outside the alphabet; U is not in it, so it is refused.
int valueOf(QChar c)
{
    const char ch = char(c.toUpper().toLatin1());
    if (ch == 'O')
        return 0;
    if (ch == 'I' || ch == 'L')
        return 1;
    for (int i = 0; i < 32; ++i) {
        if (kAlphabet[i] == ch)
            return i;
    }
    return -1;
}

AppException notACode()
{
    return AppException(QStringLiteral("This is not a recovery code: check every character and try again."));
}
} // namespace

QString RecoveryCode::fromKey(const QString &hexKey)
{
    const QByteArray key = QByteArray::fromHex(hexKey.toLatin1());
    if (key.size() != kKeyBytes)
        throw AppException(QStringLiteral("The database key is not a key of this program."));
    const QByteArray bytes = key + checksum(key);
    QString code;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // At most 12 bits are pending after a byte is added, so bits shifted out of the top never
        // reach the 5 bits masked out below.
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            // A group and its dash take five places, so the dash goes in when the code holds 4, 9,
            // 14 and so on characters.
            if (code.size() % 5 == 4)
                code += QLatin1Char('-');
            code += QLatin1Char(kAlphabet[(buffer >> bits) & 31]);
        }
    }
    return code;
}

QString RecoveryCode::toKey(const QString &code)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    int chars = 0;
    for (const QChar c : code) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        const int value = valueOf(c);
        if (value < 0)
            throw notACode();
        ++chars;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xff));
        }
    }
    // A dropped or doubled character changes the count and is refused before the checksum is
    // compared.
    if (chars != kCodeChars || bytes.size() != kKeyBytes + kCheckBytes)
        throw notACode();
    const QByteArray key = bytes.left(kKeyBytes);
    // A mistyped character that keeps the length changes the key or checksum bytes, so they no
    // longer agree.
    if (checksum(key) != bytes.mid(kKeyBytes))
        throw notACode();
    return QString::fromLatin1(key.toHex());
}
