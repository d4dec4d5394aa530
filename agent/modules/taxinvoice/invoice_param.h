#pragma once

#include <json/value.h>

#include <cstdint>

namespace jxobject {

class QMXMLToolkitObjectWrapper;

/// Hands a page's description of one invoice to the component's setters, section by section. It
/// borrows the wrapper.
class QMXMLToolkitParam {
public:
    explicit QMXMLToolkitParam(QMXMLToolkitObjectWrapper& wrapper) : wrapper_(wrapper) {}

    /// 0, or the result of the first setter that fails. Absent sections are skipped.
    int32_t setParams(const Json::Value& document);

private:
    QMXMLToolkitObjectWrapper& wrapper_;
};

}  // namespace jxobject
