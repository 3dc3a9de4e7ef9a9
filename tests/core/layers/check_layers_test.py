#!/usr/bin/env python3
"""scripts/check_layers.py on small trees of its own: a planted include against the order fails, naming
the file, its line and the rule; the includes the order allows pass. So for requests: a planted call of
an rc operation in the interface fails, rc's types and its other members pass."""

import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts', 'check_layers.py')
_spec = importlib.util.spec_from_file_location('check_layers', CHECKER)
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

ORDER = '''# Architecture

```layers
core/util
core/db core/rc
core/controller/provider
core/controller/jobs
ui/util
ui/view
ui/app
```
'''

# Every folder of the order with a header, so that includes can reach them.
BASE = {
    'src/core/util/log.h': '#pragma once\n',
    'src/core/db/job.h': '#pragma once\n#include "util/log.h"\n',
    'src/core/rc/api.h': '''#pragma once
#include "core/util/log.h"
class API {
public:
    struct StatReply {
        bool answered = false;
    };
    static QCoro::Task<StatReply> statItem(QString fs, QString remote);
    static QCoro::Task<QList<MountPoint>> fetchMountList();
    static QCoro::Task<> getRequestOnAuthWebServer();
    static QCoro::Task<bool>
    cancelJob(int jobId);
    static QString jobGroup(int jobId);
    enum class MountPointState { absent };

private:
    static QCoro::Task<QString> configPathFrom(QString base);
};
''',
    'src/core/controller/provider/state_holder.h': '#pragma once\n',
    'src/core/controller/jobs/tracker.h': '#pragma once\n#include "controller/provider/state_holder.h"\n',
    'src/ui/util/font_util.h': '#pragma once\n#include "util/log.h"\n',
    'src/ui/view/theme.h': '#pragma once\n',
    'src/ui/view/explorer/panel.h': '#pragma once\n#include "view/main_page/page.h"\n',
    'src/ui/view/main_page/page.h': '#pragma once\n#include "ui/view/explorer/panel.h"\n#include "view/theme.h"\n',
    'src/ui/app/startup.cpp': '#include "app/startup.h"\n#include "view/theme.h"\n#include "controller/jobs/tracker.h"\n',
    'src/ui/app/startup.h': '#pragma once\n',
    'src/main.cpp': '#include "ui/app/startup.h"\n',
}


def run(files, order=ORDER):
    with tempfile.TemporaryDirectory(prefix='check-layers-') as repo:
        if order is not None:
            with open(os.path.join(repo, 'ARCHITECTURE.md'), 'w', encoding='utf-8') as f:
                f.write(order)
        for path, text in files.items():
            full = os.path.join(repo, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        # The script's own entry point, as ctest runs it on the real tree, without starting a process.
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_layers.main([repo])
        return code, out.getvalue()


# A view that uses rc's types, enumerations and non-request helpers, and names requests only in comments
# and texts.
VIEW_WITHOUT_REQUESTS = '''#include "view/theme.h"
// API::statItem(fs, remote) is asked by the controller; /* API::cancelJob(1) */ neither is this.
QString group(const API::StatReply& reply, int id)
{
    const auto state = API::MountPointState::absent;
    const QString text = u"API::fetchMountList()"_s;
    return reply.answered && state == API::MountPointState::absent ? API::jobGroup(id) : text;
}
'''


class CheckLayers(unittest.TestCase):
    def test_allowed_includes_pass(self):
        # Own folder, lower layers in both include spellings, a subfolder of a layer reaching another
        # subfolder of it, the interface reaching core, main.cpp reaching the top.
        code, out = run(BASE)
        self.assertEqual(code, 0, out)

    def test_planted_include_fails_naming_file_line_and_rule(self):
        cases = [
            # (name, file, text, what the report says)
            ('lower layer includes a higher one', 'src/core/util/comm.cpp',
             '#include "util/log.h"\n#include "controller/jobs/tracker.h"\n',
             'src/core/util/comm.cpp:2: "controller/jobs/tracker.h" reaches core/controller/jobs, a layer above core/util'),
            ('spelled from src/', 'src/core/db/job.cpp', '#include "core/controller/provider/state_holder.h"\n',
             'src/core/db/job.cpp:1: "core/controller/provider/state_holder.h" reaches core/controller/provider, '
             'a layer above core/db'),
            ('folders of one layer', 'src/core/rc/api.cpp', '#include "rc/api.h"\n#include "db/job.h"\n',
             'src/core/rc/api.cpp:2: "db/job.h" reaches core/db, which shares a layer with core/rc'),
            ('core includes the interface', 'src/core/controller/jobs/tracker.cpp', '#include "ui/util/font_util.h"\n',
             'reaches ui/util, a layer above core/controller/jobs'),
            ('interface util reaches a view by the old root', 'src/ui/util/icons.cpp', '#include "view/theme.h"\n',
             'src/ui/util/icons.cpp:1: "view/theme.h" reaches ui/view, a layer above ui/util'),
            ('a view includes app', 'src/ui/view/explorer/panel.cpp',
             '#include "view/explorer/panel.h"\n\n#include "app/startup.h"\n',
             'src/ui/view/explorer/panel.cpp:3: "app/startup.h" reaches ui/app, a layer above ui/view'),
            ('a generated header counts by its folder', 'src/core/util/text.cpp', '#include "rc/api_generated.h"\n',
             'src/core/util/text.cpp:1: "rc/api_generated.h" reaches core/rc, a layer above core/util'),
            ('a folder in no layer', 'src/core/compare/folder_comparator.cpp', '#include "util/log.h"\n',
             'src/core/compare/folder_comparator.cpp: src/core/compare is in no layer'),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                code, out = run({**BASE, path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(out.count(path), 1, out)

    def test_interface_without_requests_passes(self):
        code, out = run({**BASE, 'src/ui/view/explorer/panel.cpp': VIEW_WITHOUT_REQUESTS})
        self.assertEqual(code, 0, out)

    def test_planted_request_from_the_interface_fails(self):
        rule = 'sends a request to rclone: the interface asks a core controller'
        cases = [
            # (name, file, text, what the report says)
            ('an awaited call', 'src/ui/view/explorer/panel.cpp',
             '#include "view/theme.h"\n\nco_await API::statItem(fs, remote);\n',
             f'src/ui/view/explorer/panel.cpp:3: API::statItem {rule}'),
            ('a call not waited for, in a header', 'src/ui/view/theme.h', '#pragma once\ninline void f() { API::cancelJob(1); }\n',
             f'src/ui/view/theme.h:2: API::cancelJob {rule}'),
            ('a pointer to the operation', 'src/ui/app/startup.cpp', 'auto f = &API::fetchMountList;\n',
             f'src/ui/app/startup.cpp:1: API::fetchMountList {rule}'),
            ('spaced, after a literal holding a quote', 'src/ui/util/font_util.cpp',
             'const char* q = "\\"//"; API :: getRequestOnAuthWebServer ();\n',
             f'src/ui/util/font_util.cpp:1: API::getRequestOnAuthWebServer {rule}'),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                code, out = run({**BASE, path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(out.count(path), 1, out)

    def test_core_may_send_requests(self):
        code, out = run({**BASE, 'src/core/controller/jobs/tracker.cpp': '#include "rc/api.h"\nvoid f() { API::cancelJob(1); }\n'})
        self.assertEqual(code, 0, out)

    def test_without_the_rc_client_fails(self):
        for name, text in [('no header', None), ('no class API', '#pragma once\nstruct Api {};\n')]:
            with self.subTest(name):
                files = {**BASE}
                if text is None:
                    del files['src/core/rc/api.h']
                else:
                    files['src/core/rc/api.h'] = text
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn('src/core/rc/api.h', out)

    def test_without_the_order_fails(self):
        for name, order in [('no ARCHITECTURE.md', None), ('no layers block', '# Architecture\n\n```\ncore/util\n```\n')]:
            with self.subTest(name):
                code, out = run(BASE, order)
                self.assertEqual(code, 1, out)
                self.assertIn('ARCHITECTURE.md', out)


if __name__ == '__main__':
    unittest.main()
