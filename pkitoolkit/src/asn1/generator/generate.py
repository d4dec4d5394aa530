"""Makes C++ classes and codec tables from ASN.1 modules.

Usage: generate.py OUTPUT_FOLDER MODULE.asn...

The modules are given in the order of their use: a type may hold only types of its own module and
of earlier ones. Object sets may name any type.
"""

import re
import sys
from pathlib import Path

import classes
import values
from model import Model, identifier
from syntax import ModuleError, parse_module
from tables import Tables

RUNTIME = ["choice", "list", "object_identifier", "open", "pdu", "sequence", "strings"]
LEAF_CLASSES = ["OssBitString", "OssBMPString", "OssEncOID", "OssGeneralizedTime", "OssHugeInt",
                "OssOpen", "OssString", "OssUniversalString", "OssUTCTime"]


def include(name):
    return f'#include "pkitoolkit/src/asn1/{name}.h"'


def in_namespace(name, lines):
    return [f"namespace {name} {{", "", *lines, "", f"}}  // namespace {name}", ""] if lines else []


def own_classes(model, module):
    return [cls for cls in model.classes.values() if cls.node.module is module]


def used_modules(model, module):
    mentioned = list(model.aliases[module].values())
    mentioned += [each.cpp for cls in own_classes(model, module) for each in cls.members]
    used = {model.classes[name].node.module for name in re.findall(r"\w+", " ".join(mentioned))
            if name in model.classes} - {module}
    if not used <= set(model.modules[:model.modules.index(module)]):
        raise ModuleError(f"{module.stem}.asn uses a module that comes after it")
    return sorted(each.stem for each in used)


def named_numbers(model, module):
    """`KeyUsage_bits::cRLSign`, `Version_values::v3`."""
    for name, node in module.types.items():
        if not node.names or node.kind == "ENUMERATED":
            continue
        scope = model.class_name(name, node) + ("_values" if node.kind == "INTEGER" else "_bits")
        yield f"namespace {scope} {{"
        for label, number in node.names.items():
            yield f"inline constexpr int {classes.constant(label)} = {number};"
        yield f"}}  // namespace {scope}"
        if "export" in node.directives:
            yield from (f"using {scope}::{classes.constant(label)};" for label in node.names)
        yield ""


def module_header(model, module):
    body = list(named_numbers(model, module))
    for cls in own_classes(model, module):
        body += [*classes.declare(model, cls), ""]
    body += in_namespace("oid", [f"PKI_API extern const OssEncOID {identifier(name)};"
                                 for name in module.identifiers])
    body += [f"using oid::{identifier(name)};"
             for name, (_, directives) in module.identifiers.items() if "export" in directives]
    return ["#pragma once", "", include("modules/fwd"),
            *(include(f"modules/{stem}") for stem in used_modules(model, module)),
            *(include(f"runtime/{name}") for name in RUNTIME), "",
            *in_namespace("QMPKI", body)]


def module_source(model, module):
    body = [line for cls in own_classes(model, module) for line in [*classes.define(cls), ""]]
    for name in module.identifiers:
        contents = ", ".join(f"{byte:#04x}" for byte in values.identifier_contents(model, name))
        body += [f"constinit const OssEncOID oid::{identifier(name)}"
                 f"(OssEncOID::Constant(), {{{contents}}});"]
    return [include(f"modules/{module.stem}"), "", *in_namespace("QMPKI", body)]


def forward_header(model):
    body = [f"enum class {name} : int;" if cls.node.kind == "ENUMERATED" else f"class {name};"
            for name, cls in model.classes.items()]
    body += [f"using {name} = {cpp};"
             for aliases in model.aliases.values() for name, cpp in aliases.items()]
    body += [f"using {name}_PDU = asn1::TypedPDU<{name}, {number}>;"
             for number, (name, _) in sorted(model.pdus.items())]
    templates = ["template <typename Element>", "class List;",
                 "template <typename T, uint16_t kPdu>", "class TypedPDU;"]
    return ["#pragma once", "", "#include <cstdint>", "",
            *(f"class {name};" for name in LEAF_CLASSES), "",
            *in_namespace("asn1", templates), *in_namespace("QMPKI", body)]


def universal_header(model):
    members = ["using UniversalPDU::UniversalPDU;"]
    for number, (name, _) in sorted(model.pdus.items()):
        members += [
            "",
            f"void set_{name}({name}& value) {{ do_set_data(&value, {number}); }}",
            f"{name}* get_{name}() const {{ return static_cast<{name}*>(valueIf({number})); }}"]
    body = ["class PKI_API PKIX1Explicit88_PDU : public UniversalPDU {", "public:",
            *classes.indented(members), "};"]
    return ["#pragma once", "", include("modules/fwd"), include("runtime/pdu"), "",
            *in_namespace("QMPKI", body)]


def tables_source(model):
    return [*(include(f"modules/{module.stem}") for module in model.modules),
            include("runtime/codec"), "", *Tables(model).lines()]


def write(path, lines):
    """Leaves an unchanged file alone, so that nothing is compiled again for it."""
    text = "\n".join(["// Generated from pkitoolkit/src/asn1/modules/. Do not edit.", *lines, ""])
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def generate(folder, paths):
    model = Model([parse_module(path) for path in paths])
    folder.mkdir(parents=True, exist_ok=True)
    for module in model.modules:
        write(folder / f"{module.stem}.h", module_header(model, module))
        write(folder / f"{module.stem}.cpp", module_source(model, module))
    write(folder / "fwd.h", forward_header(model))
    write(folder / "universal_pdu.h", universal_header(model))
    write(folder / "tables.cpp", tables_source(model))


if __name__ == "__main__":
    try:
        generate(Path(sys.argv[1]), [Path(each) for each in sys.argv[2:]])
    except ModuleError as error:
        sys.exit(f"generate.py: {error}")
