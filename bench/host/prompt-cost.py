#!/usr/bin/env python3
"""Time per prompt of bash, zsh and fish on a pseudo-terminal, with and without Tidewell's
shell integration (the startup files in resources/shell-integration, as the app writes them).

Each round types a line and waits until the next prompt has been drawn: an empty Return and a
builtin command (`true`), whose start the integration also reports. Prints the median and the
90th percentile per shell and what the integration adds.

    python3 bench/host/prompt-cost.py [ROUNDS]      (default 300)

PROMPT_COST_FILES=<folder> measures other startup files (e.g. an older version's); SHELLS=
"bash fish" measures only those.
"""
import os
import pty
import select
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILES = os.environ.get('PROMPT_COST_FILES', os.path.join(ROOT, 'resources', 'shell-integration'))
PROMPT = '\u276f '.encode()  # every variant below ends its prompt so


def spawn(argv, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    return pid, fd


def read_until(fd, buffer, count, deadline=30.0):
    """Reads until `buffer` holds `count` prompts; returns the buffer."""
    end = time.monotonic() + deadline
    while buffer.count(PROMPT) < count:
        left = end - time.monotonic()
        if left <= 0:
            raise TimeoutError(buffer[-300:])
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            buffer += os.read(fd, 65536)
    return buffer


def measure(argv, env, line, rounds):
    pid, fd = spawn(argv, env)
    try:
        buffer = read_until(fd, b'', 1)
        for _ in range(5):  # first prompts load what shells load lazily
            os.write(fd, line + b'\r')
            buffer = read_until(fd, buffer, buffer.count(PROMPT) + 1)
        times = []
        for _ in range(rounds):
            prompts = buffer.count(PROMPT)
            start = time.perf_counter()
            os.write(fd, line + b'\r')
            buffer = read_until(fd, buffer, prompts + 1)
            times.append((time.perf_counter() - start) * 1000)
            buffer = buffer[-4096:]  # keeps counting cheap
        return times
    finally:
        os.write(fd, b'exit\r')
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        os.close(fd)


def variants(home):
    """(shell, plain argv and env, integrated argv and env)"""
    base = {k: v for k, v in os.environ.items() if not k.startswith(('TIDEWELL_', 'PROMPT_COMMAND', 'ZDOTDIR'))}
    base.update(HOME=home, TERM='xterm-256color', LANG='C.UTF-8', HISTFILE=os.path.join(home, 'history'))
    integrated = dict(base, TIDEWELL_SHELL_INTEGRATION_NONCE='0123456789abcdef0123456789abcdef',
                      TIDEWELL_PROFILE_PROMPT_STYLE='minimal')

    bash_dir = os.path.join(home, 'bash')
    os.makedirs(bash_dir, mode=0o700)
    shutil.copy(os.path.join(FILES, 'tidewell.bashrc'), bash_dir)
    zsh_dir = os.path.join(home, 'zsh')
    os.makedirs(zsh_dir, mode=0o700)
    for name in ('zshenv', 'zprofile', 'zlogin', 'zshrc'):
        shutil.copy(os.path.join(FILES, name + '.zsh'), os.path.join(zsh_dir, '.' + name))
    fish_dir = os.path.join(home, 'fish')
    os.makedirs(fish_dir, mode=0o700)
    shutil.copy(os.path.join(FILES, 'tidewell.fish'), fish_dir)
    # fish makes completions from the man pages in the background on its first start.
    os.makedirs(os.path.join(home, '.local', 'share', 'fish', 'generated_completions'))

    yield ('bash',
           (['bash', '--norc', '--noprofile', '-i'], dict(base, PS1='\\W \u276f ')),
           (['bash', '--rcfile', os.path.join(bash_dir, 'tidewell.bashrc'), '-i'],
            dict(integrated, TIDEWELL_REAL_HOME=home, TIDEWELL_SHELL_INTEGRATION='bash')))
    yield ('zsh',
           (['zsh', '-f', '-i'], dict(base, PS1='%1~ \u276f ')),
           (['zsh', '-i'], dict(integrated, ZDOTDIR=zsh_dir, TIDEWELL_REAL_ZDOTDIR=home,
                                TIDEWELL_SHELL_INTEGRATION='zsh')))
    fish_prompt = 'function fish_prompt; printf "%s \u276f " (prompt_pwd); end'
    yield ('fish',
           (['fish', '--no-config', '-i', '-C', fish_prompt], base),
           (['fish', '--no-config', '-i', '-C', 'source ' + os.path.join(fish_dir, 'tidewell.fish')],
            dict(integrated, TIDEWELL_SHELL_INTEGRATION='fish')))


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    print(f'{"shell":5} {"line":6} {"plain ms":>18} {"integrated ms":>18} {"added ms":>9}')
    print(f'{"":5} {"":6} {"median":>8} {"p90":>9} {"median":>8} {"p90":>9}')
    with tempfile.TemporaryDirectory() as home:
        for shell, plain, integrated in variants(home):
            if shell not in os.environ.get('SHELLS', shell).split():
                continue
            if not shutil.which(shell):
                print(f'{shell}: not installed')
                continue
            for label, line in (('Return', b''), ('true', b'true')):
                a = measure(*plain, line, rounds)
                b = measure(*integrated, line, rounds)
                q = lambda t: statistics.quantiles(t, n=10)[8]
                added = statistics.median(b) - statistics.median(a)
                print(f'{shell:5} {label:6} {statistics.median(a):8.3f} {q(a):9.3f} '
                      f'{statistics.median(b):8.3f} {q(b):9.3f} {added:9.3f}')


if __name__ == '__main__':
    main()
