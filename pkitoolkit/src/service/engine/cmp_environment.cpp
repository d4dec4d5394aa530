/*
 * Reads an authority's issuing parameters into a struct by means of a table, where each row ties a
 * key to its allowed values and to the member it fills. What gets stored is the position of the
 * value in its row, so reordering a row changes the meaning of the stored numbers. Items are
 * applied one by one, and a repeated key overwrites the earlier value.
 */
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "pkitoolkit/src/service/engine/cmp_engine.h"

namespace pkitoolkit::engine::cmp {
namespace {

bool is(const QString& text, const char* name) {
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The index of `value` among `names`, or nothing.
std::optional<int> indexOf(const QString& value, std::initializer_list<const char*> names) {
    int index = 0;
    for (const char* name : names) {
        if (is(value, name)) {
            return index;
        }
        ++index;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> readEnvironment(std::string_view text, ToolkitEnvironment& environment) {
    // Empty items vanish, so "$gen_cert=km$$alg_info=1024$" gives two items, and a text of "$"
    // alone counts as having none.
    const QStringList parts = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                  .split(u'$', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return Failure{Failure::Kind::NotAnswered, {}};
    }
    using Field = int ToolkitEnvironment::*;
    const struct Choice {
        const char* key;
        std::initializer_list<const char*> values;
        Field field;
    } choices[] = {
        {"gen_cert", {"sign", "km", "both"}, &ToolkitEnvironment::genCert},
        {"cert_type", {"X.509V1", "X.509V2", "X.509V3"}, &ToolkitEnvironment::certType},
        {"alg_name", {"RSA", "DSA"}, &ToolkitEnvironment::algName},
        {"alg_info", {}, &ToolkitEnvironment::algInfo},
        {"km_key_gen", {"user", "server"}, &ToolkitEnvironment::kmKeyGen},
        {"km_key_backup", {"user", "server"}, &ToolkitEnvironment::kmKeyBackup},
    };
    for (const QString& part : parts) {
        // Only the first "=" separates, so a later one belongs to the value. Blanks are not
        // trimmed: "gen_cert =km" has an unknown key.
        const qsizetype equals = part.indexOf(u'=');
        const QString key = equals < 0 ? part : part.left(equals);
        const QString value = equals < 0 ? part : part.mid(equals + 1);
        const Choice* choice = nullptr;
        for (const Choice& each : choices) {
            if (is(key, each.key)) {
                choice = &each;
                break;
            }
        }
        if (choice == nullptr) {
            return Failure{Failure::Kind::Malformed, {}};
        }
        const auto wrongValue = [&] { return Failure{Failure::Kind::Malformed, choice->key}; };
        // The size of the keys is a number and must leave before the lookup, since its empty row
        // of values would refuse everything.
        if (choice->field == &ToolkitEnvironment::algInfo) {
            if (value.isEmpty()) {
                return wrongValue();
            }
            environment.algInfo = value.toInt();
            continue;
        }
        const std::optional<int> index = indexOf(value, choice->values);
        if (!index) {
            return wrongValue();
        }
        // For "cert_type=x.509v3" the lookup gives 2, which lands in `certType` through the member
        // pointer.
        environment.*(choice->field) = *index;
    }
    return std::nullopt;
}

}  // namespace pkitoolkit::engine::cmp
