#!/usr/bin/env python3
"""Writes a typed XML data binding (a header and a source) from an element table file.

  bindgen.py TABLES --binding 1|2 --namespace NS --include PATH --header OUT.h --source OUT.cpp
             [--stats]

Binding 1 reads every row but the second-only ones, repeated rows as lists; binding 2 skips
first-only elements and rows, binds repeated rows as single elements, integer rows as 32-bit
integers, and names its classes with a "Type" suffix. The classes build on platform/xml's
TXMLNode and TXMLNodeCollection. The element "owner" implements the shared IXMLOwnerType.
--stats prints how many accessors of each kind the binding has, instead of writing files.
"""
import argparse
import sys


class Row:
    def __init__(self, name, kind, value, binding):
        self.name, self.kind, self.value, self.binding = name, kind, value, binding


class Element:
    def __init__(self, name, first_only):
        self.name, self.first_only, self.rows = name, first_only, []


KINDS = {'attribute', 'element', 'repeated'}
VALUES = {'text', 'complex', 'textattr'}
BINDINGS = {'same', 'integer', 'single', 'first-only', 'second-only'}


def read_tables(path):
    elements, current = [], None
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].rstrip()
            if not text:
                continue
            words = text.split()
            where = f'{path}:{number}'
            if words[0] == 'element':
                if len(words) not in (2, 3) or (len(words) == 3 and words[2] != 'first-only'):
                    sys.exit(f'{where}: "element NAME [first-only]" expected')
                current = Element(words[1], len(words) == 3)
                elements.append(current)
                continue
            if current is None or len(words) != 4:
                sys.exit(f'{where}: "NAME KIND VALUE BINDING" inside an element block expected')
            name, kind, value, binding = words
            if kind not in KINDS or value not in VALUES or binding not in BINDINGS:
                sys.exit(f'{where}: unknown kind, value or binding')
            current.rows.append(Row(name, kind, value, binding))
    names = [e.name for e in elements]
    if len(set(names)) != len(names):
        sys.exit(f'{path}: an element has two blocks')
    for e in elements:
        for r in e.rows:
            if r.value != 'text' and r.name not in names:
                sys.exit(f'{path}: "{r.name}" in "{e.name}" has no block')
    return elements


def cap(name):
    return name[:1].upper() + name[1:]


class Binding:
    def __init__(self, elements, number):
        self.number = number
        self.elements = [e for e in elements if number == 1 or not e.first_only]
        self.rows = {}
        for e in self.elements:
            rows = []
            for r in e.rows:
                if number == 1 and r.binding == 'second-only':
                    continue
                if number == 2 and r.binding == 'first-only':
                    continue
                kind = r.kind
                if number == 2 and kind == 'repeated':
                    kind = 'element'
                integer = number == 2 and r.binding == 'integer'
                rows.append((r.name, kind, r.value, integer))
            self.rows[e.name] = rows

    def cls(self, element):
        if element == 'owner':
            return 'TXMLOwnerType'
        if element == 'property':
            return 'TXMLProperty_' if self.number == 1 else 'TXMLPropertyType'
        return 'TXML' + cap(element) + ('Type' if self.number == 2 else '')

    def intf(self, element):
        return 'I' + self.cls(element)[1:]

    def list_cls(self, element):
        return self.cls(element) + 'List'

    def lists(self):
        seen = []
        for e in self.elements:
            for name, kind, _, _ in self.rows[e.name]:
                if kind == 'repeated' and name not in seen:
                    seen.append(name)
        return seen

    def stats(self):
        n = dict.fromkeys(['element text', 'element integer', 'attribute text',
                           'attribute integer', 'complex', 'list', 'construction hook'], 0)
        for e in self.elements:
            hook = False
            for name, kind, value, integer in self.rows[e.name]:
                if value == 'text':
                    key = ('attribute ' if kind == 'attribute' else 'element ') + (
                        'integer' if integer else 'text')
                    n[key] += 1
                elif kind == 'repeated':
                    n['list'] += 1
                    hook = True
                else:
                    n['complex'] += 1
                    hook = True
            n['construction hook'] += hook
        return n


def value_type(integer):
    return 'std::int32_t' if integer else 'std::u16string'


def param_type(integer):
    return 'std::int32_t' if integer else 'std::u16string_view'


def member(name):
    return name + '_'


def header(b, ns, tables):
    out = [
        '#pragma once',
        f'// Generated by tools/bindgen/bindgen.py from {tables}; do not edit.',
        '#include <cstdint>', '#include <memory>', '#include <string>', '#include <string_view>',
        '', '#include "platform/xml/DataBinding.h"', '#include "services/lookup/XMLOwnerType.h"',
        '', f'namespace {ns} {{', '', 'using corvinel::IXMLOwnerType;', '']
    for e in b.elements:
        out.append(f'class {b.cls(e.name)};')
    for item in b.lists():
        out.append(f'class {b.list_cls(item)};')
    out.append('')
    for e in b.elements:
        if e.name != 'owner':
            out.append(f'using {b.intf(e.name)} = {b.cls(e.name)};')
    for item in b.lists():
        out.append(f'using {b.intf(item)}List = {b.list_cls(item)};')
    out.append('')
    for e in b.elements:
        c = b.cls(e.name)
        rows = b.rows[e.name]
        bases = 'public xml::TXMLNode' + (', public IXMLOwnerType' if e.name == 'owner' else '')
        out.append(f'// "{e.name}"')
        out.append(f'class {c} : {bases} {{')
        out.append(' public:')
        if any(v != 'text' for _, _, v, _ in rows):
            out.append('  void AfterConstruction() override;')
        over = ' override' if e.name == 'owner' else ''
        for name, kind, value, integer in rows:
            if value == 'text':
                out.append(f'  {value_type(integer)} Get_{cap(name)}(){over};')
            elif kind == 'repeated':
                out.append(f'  std::shared_ptr<{b.intf(name)}List> Get_{cap(name)}();')
            else:
                out.append(f'  std::shared_ptr<{b.intf(name)}> Get_{cap(name)}();')
        for name, kind, value, integer in rows:
            if value == 'text':
                out.append(f'  void Set_{cap(name)}({param_type(integer)} Value){over};')
        if e.name == 'owner':
            out.append('  xml::TXMLNode& Node() override { return *this; }')
        lists = [name for name, kind, _, _ in rows if kind == 'repeated']
        if lists:
            out.append('')
            out.append(' private:')
            for name in lists:
                out.append(f'  {b.list_cls(name)}* {member(name)} = nullptr;  // owned by this node')
        out.append('};')
        out.append('')
    for item in b.lists():
        out += [
            f'// The "{item}" items of their parent, in document order.',
            f'class {b.list_cls(item)} : public xml::TXMLNodeCollection {{', ' public:',
            f'  std::shared_ptr<{b.intf(item)}> Add();',
            f'  std::shared_ptr<{b.intf(item)}> Insert(int Index);',
            f'  std::shared_ptr<{b.intf(item)}> Get_Item(int Index);', '};', '']
    root = b.elements[0]
    fn = 'Getdatatrace' if b.number == 1 else 'Getdatatrace' + 'V1'
    out += [
        f'// Binds the document\'s root element "{root.name}" (added when the document has none).',
        f'std::shared_ptr<{b.intf(root.name)}> {fn}(const std::shared_ptr<xml::TXMLDocument>& Doc);',
        '', f'}}  // namespace {ns}', '']
    return '\n'.join(out)


def source(b, ns, include, tables):
    out = [f'// Generated by tools/bindgen/bindgen.py from {tables}; do not edit.',
           f'#include "{include}"', '', f'namespace {ns} {{', '']
    for e in b.elements:
        c = b.cls(e.name)
        rows = b.rows[e.name]
        if any(v != 'text' for _, _, v, _ in rows):
            out.append(f'void {c}::AfterConstruction() {{')
            for name, kind, value, _ in rows:
                if value != 'text':
                    out.append(f'  RegisterChildNode<{b.cls(name)}>("{name}");')
            for name, kind, value, _ in rows:
                if kind == 'repeated':
                    out.append(f'  {member(name)} = CreateCollection<{b.list_cls(name)}>'
                               f'("{name}").get();')
            out.append('  xml::TXMLNode::AfterConstruction();')
            out.append('}')
        for name, kind, value, integer in rows:
            g = f'{c}::Get_{cap(name)}()'
            if value == 'text' and kind == 'attribute':
                call = 'AttributeAsInteger' if integer else 'Attribute'
                out.append(f'{value_type(integer)} {g} {{ return {call}("{name}"); }}')
            elif value == 'text':
                call = 'ChildValueAsInteger' if integer else 'ChildValue'
                out.append(f'{value_type(integer)} {g} {{ return {call}("{name}"); }}')
            elif kind == 'repeated':
                out.append(f'std::shared_ptr<{b.intf(name)}List> {g} {{ '
                           f'return Handle({member(name)}); }}')
            else:
                out.append(f'std::shared_ptr<{b.intf(name)}> {g} {{ '
                           f'return ChildNodeAs<{b.cls(name)}>("{name}"); }}')
        for name, kind, value, integer in rows:
            if value != 'text':
                continue
            call = 'SetAttribute' if kind == 'attribute' else 'SetChildValue'
            out.append(f'void {c}::Set_{cap(name)}({param_type(integer)} Value) {{ '
                       f'{call}("{name}", Value); }}')
        out.append('')
    for item in b.lists():
        lc, it, ic = b.list_cls(item), b.intf(item), b.cls(item)
        out += [
            f'std::shared_ptr<{it}> {lc}::Add() {{ return AddItemAs<{ic}>(); }}',
            f'std::shared_ptr<{it}> {lc}::Insert(int Index) {{ return InsertItemAs<{ic}>(Index); }}',
            f'std::shared_ptr<{it}> {lc}::Get_Item(int Index) {{ return ItemAs<{ic}>(Index); }}',
            '']
    root = b.elements[0]
    fn = 'Getdatatrace' if b.number == 1 else 'Getdatatrace' + 'V1'
    out += [
        f'std::shared_ptr<{b.intf(root.name)}> {fn}(const std::shared_ptr<xml::TXMLDocument>& Doc) {{',
        f'  return Doc->GetDocBinding<{b.cls(root.name)}>("{root.name}");', '}', '',
        f'}}  // namespace {ns}', '']
    return '\n'.join(out)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('tables')
    p.add_argument('--binding', type=int, choices=(1, 2), required=True)
    p.add_argument('--namespace', default='corvinel')
    p.add_argument('--include')
    p.add_argument('--header')
    p.add_argument('--source')
    p.add_argument('--tables-name', default='the element tables')
    p.add_argument('--stats', action='store_true')
    a = p.parse_args()
    b = Binding(read_tables(a.tables), a.binding)
    if a.stats:
        print(f'element types {len(b.elements)}')
        for k, v in b.stats().items():
            print(f'{k} {v}')
        return
    if not (a.include and a.header and a.source):
        p.error('--include, --header and --source are needed')
    for path, text in ((a.header, header(b, a.namespace, a.tables_name)),
                       (a.source, source(b, a.namespace, a.include, a.tables_name))):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
