"""No room for the picture: a file size limit, a tiny tmpfs, a link to a
file on one, and an ext4 file system full but for the blocks it keeps back.
The run finds that before the output's create-always open, so a picture
already there is left byte for byte, and a new one is never begun; never a
SIGBUS while drawing. The refusal is the file error that the output's mapping
meets, which names no file. Native POSIX builds only. (No room for the report
on standard output is in test_streams.)
"""

import errno
import os
import shutil
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    RUN_TIMEOUT,
    SUCCESS,
    DumpTestCase,
    Result,
    exe_path,
    limit_file_size,
    mount_small_tmpfs,
    program_command,
    program_environment,
    unnamed_error_text,
)


# A picture of another run, which a refused run must leave as it is.
OLD_PICTURE = b"BM" + bytes(range(256)) * 40


class FullDiskTest(DumpTestCase):
    """No room for the picture, through the file size limit (no privileges
    needed): the run refuses with the system's error for the output before
    it opens it, and a picture of that name is left as it was."""

    def no_room(self, limit):
        return self.run_quorvex("in.bin", "out.bmp", preexec_fn=limit_file_size(limit))

    def test_no_room_for_the_picture(self):
        for limit in [0, BMP_SIZE - 1]:
            for old in [None, OLD_PICTURE]:
                with self.subTest(limit=limit, old_picture=old is not None):
                    if old is not None:
                        self.ws.write("out.bmp", old)
                    result = self.no_room(limit)
                    self.assertRun(result, self.head() + unnamed_error_text(errno.EFBIG), 1)
                    if old is None:
                        self.assertAbsent("out.bmp")
                    else:
                        self.assertEqual(self.ws.read("out.bmp"), old)
                        os.remove(self.ws.path("out.bmp"))
                    self.assertDumpIntact()

    def test_exactly_enough_room(self):
        self.ws.write("out.bmp", OLD_PICTURE)
        result = self.no_room(BMP_SIZE)
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("out.bmp")


class FullTmpfsTest(DumpTestCase):
    """No room for the picture on a tiny tmpfs (needs root and mount)."""

    def test_full_tmpfs(self):
        point = self.ws.path("small")
        mount = mount_small_tmpfs(self, point)

        # 64 KiB hold the old picture but not the new one, even with the
        # old one's blocks given back.
        self.ws.write("small/old.bmp", OLD_PICTURE)
        for name in ["small/out.bmp", "small/old.bmp"]:
            with self.subTest(output=name):
                result = self.run_quorvex("in.bin", name)
                self.assertRun(result, self.head() + unnamed_error_text(errno.ENOSPC), 1)
                self.assertDumpIntact()
        self.assertAbsent("small/out.bmp")
        self.assertEqual(self.ws.read("small/old.bmp"), OLD_PICTURE)

        # With room enough the same run succeeds.
        remounted = subprocess.run([mount, "-o", "remount,size=1m", point], capture_output=True)
        self.assertEqual(remounted.returncode, 0, remounted.stderr)
        result = self.run_quorvex("in.bin", "small/out.bmp")
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("small/out.bmp")

    def test_a_link_to_the_tiny_tmpfs(self):
        # The output's name is a link in the roomy working folder; the room
        # that counts is where it leads: to the old picture, through a chain
        # of links, or to a name not made yet.
        mount_small_tmpfs(self, self.ws.path("small"))
        self.ws.write("small/old.bmp", OLD_PICTURE)
        os.symlink("small/old.bmp", self.ws.path("to-old.bmp"))
        os.symlink("to-old.bmp", self.ws.path("chain.bmp"))
        os.symlink("small/new.bmp", self.ws.path("to-new.bmp"))
        for name in ["to-old.bmp", "chain.bmp", "to-new.bmp"]:
            with self.subTest(output=name):
                result = self.run_quorvex("in.bin", name)
                self.assertRun(result, self.head() + unnamed_error_text(errno.ENOSPC), 1)
                self.assertEqual(self.ws.read("small/old.bmp"), OLD_PICTURE)
                self.assertAbsent("small/new.bmp")
                self.assertDumpIntact()


class ReservedBlocksTest(DumpTestCase):
    """An ext4 file system full for everyone but those the kernel lets take
    the blocks it keeps back: its resuid, its resgid, and a process with
    CAP_SYS_RESOURCE, whatever its user (needs root and a loop mount, else
    skipped; mkfs.ext4 and setpriv, else it fails). The old picture (a tenth of the new one) gives back too
    little, so a run fits only in the kept-back blocks."""

    RESUID, RESGID, OTHER = 4321, 4444, 5555

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("a loop mount needs root")
        tools = {name: shutil.which(name) for name in ["mkfs.ext4", "mount", "umount", "setpriv"]}
        missing = [name for name, path in tools.items() if path is None]
        self.assertEqual(missing, [], "apt-get install e2fsprogs mount util-linux")
        self.setpriv = tools["setpriv"]
        # The runs of other users read the dump and work in this folder, by
        # its full path.
        os.chmod(os.path.dirname(self.ws.dir), 0o755)
        os.chmod(self.ws.dir, 0o755)
        os.chmod(self.ws.path("in.bin"), 0o644)
        image = self.ws.path("fs.img")
        with open(image, "wb") as f:
            f.truncate(4 << 20)
        made = subprocess.run([tools["mkfs.ext4"], "-q", "-F", "-b", "1024", "-m", "20",
                               "-O", "^has_journal", image], capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.point = self.ws.mkdir("fs")
        mounted = subprocess.run(
            [tools["mount"], "-o", "loop,resuid=%d,resgid=%d" % (self.RESUID, self.RESGID),
             image, self.ws.path("fs")], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("loop mount refused: %s" % mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, [tools["umount"], self.ws.path("fs")], capture_output=True)
        os.chmod(self.ws.path("fs"), 0o777)
        # Filled by a user without the kept-back blocks, the old picture
        # first.
        self.ws.write("fs/old.bmp", OLD_PICTURE)
        os.chmod(self.ws.path("fs/old.bmp"), 0o666)
        self.as_user(self.OTHER, self.OTHER, ["dd", "if=/dev/zero", "of=fs/fill", "bs=1k"])
        space = os.statvfs(self.ws.path("fs"))
        self.assertEqual(space.f_bavail, 0, "the file system is not full")
        self.assertGreater(space.f_bfree * space.f_frsize, 2 * BMP_SIZE)

    def as_user(self, uid, gid, command, groups=None):
        """Runs command in the working folder as uid and gid (with groups,
        else none beside gid)."""
        ids = ["--reuid=%d" % uid, "--regid=%d" % gid]
        ids += ["--groups=%s" % ",".join(map(str, groups))] if groups else ["--clear-groups"]
        return subprocess.run([self.setpriv] + ids + command, cwd=self.ws.dir,
                              capture_output=True, timeout=RUN_TIMEOUT)

    def run_as(self, privileges):
        """A run of quorvex in.bin fs/old.bmp under setpriv's privileges."""
        completed = subprocess.run(
            [self.setpriv] + privileges + program_command(exe_path(), ["in.bin", "fs/old.bmp"]),
            cwd=self.ws.dir, stdin=subprocess.DEVNULL, capture_output=True,
            timeout=RUN_TIMEOUT, env=program_environment())
        return Result(completed, "quorvex")

    def test_the_kept_back_blocks_count_only_where_the_kernel_grants_them(self):
        no_resource = ["--inh-caps=-sys_resource", "--bounding-set=-sys_resource"]
        rows = [
            ("root without CAP_SYS_RESOURCE", no_resource, False),
            ("the resuid", ["--reuid=%d" % self.RESUID, "--regid=%d" % self.OTHER,
                            "--clear-groups"], True),
            ("a member of the resgid", ["--reuid=%d" % self.OTHER, "--regid=%d" % self.OTHER,
                                        "--groups=%d" % self.RESGID], True),
            ("another user", ["--reuid=%d" % self.OTHER, "--regid=%d" % self.OTHER,
                              "--clear-groups"], False),
        ]
        for who, privileges, fits in rows:
            with self.subTest(who=who):
                result = self.run_as(privileges)
                if fits:
                    self.assertRun(result, self.head() + SUCCESS, 0)
                    self.assertPictureOfDump("fs/old.bmp")
                    self.ws.write("fs/old.bmp", OLD_PICTURE)
                else:
                    self.assertRun(result, self.head() + unnamed_error_text(errno.ENOSPC), 1)
                    self.assertEqual(self.ws.read("fs/old.bmp"), OLD_PICTURE)
                self.assertDumpIntact()


if __name__ == "__main__":
    unittest.main()
