"""The real program's recording of items 1 to 5, step by step, against the model of the lesson
(lesson_model.py): at every event its line and every local's, heap cell's and member's value as
C++ gives them there, what nothing has written yet `unset`.

    lesson_model_test.py PROGRAM DRIVER_FILE DEMO_SOURCE
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import lesson_model  # noqa: E402

program, driver, source = sys.argv[1:4]
with tempfile.TemporaryDirectory() as folder:
    shutil.copy(driver, folder)
    env = dict(os.environ, CPOINT_DISPLAY="none", CPOINT_RECORD=os.path.join(folder, "rec"))
    run = subprocess.run([program], cwd=folder, env=env, input=b"1x2x3x4x5x6",
                         capture_output=True, timeout=60)
    if run.returncode != 0:
        sys.exit(f"the program ended with {run.returncode}: {run.stderr.decode(errors='replace')}")
    with open(os.path.join(folder, "rec", "trace.txt")) as f:
        trace = f.read()
with open(source) as f:
    expected = lesson_model.expected(f.read(), pointer_bytes=8, key=ord("x"))
found = lesson_model.differences(expected, lesson_model.recorded(trace))
if found:
    sys.exit("\n".join(found))
print("the recording is the lesson, step by step, in items 1 to 5")
