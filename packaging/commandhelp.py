#!/usr/bin/env python3
"""Writes the COMMANDS section of veltrane-scene(1) for help2man --include,
from the tool's own help: every command that `veltrane-scene --help` lists,
with what `veltrane-scene COMMAND --help` says of it and of its options."""
import re
import subprocess
import sys

tool, output = sys.argv[1:]


def roff(text):
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return '\\&' + text if text[:1] in ('.', "'") else text


def help_of(*args):
    return subprocess.run([tool, *args, '--help'], check=True, capture_output=True, text=True).stdout


commands = re.findall(r'^  (\S+)  ', help_of().split('Commands:')[1].split('\n\n')[0], re.M)
lines = ['[COMMANDS]']
for command in commands:
    text = help_of(command)
    usage, rest = text.split('\n', 1)
    description, _, options = rest.strip('\n').partition('Options:')
    description, _, examples = description.partition('Examples:')
    lines.append('.SS "%s"' % roff(usage.removeprefix('Usage: ')))
    lines.append(' '.join(roff(l) for l in description.split('\n') if l))
    if examples.strip():
        # Command lines as they are typed: one a line, not filled.
        lines += ['.PP', 'Examples:', '.nf'] + [roff(l.strip()) for l in examples.split('\n') if l.strip()] + ['.fi']
    option, said = None, []
    for line in options.split('\n'):
        m = re.match(r'^  (\S.*?)  +(\S.*)$', line)
        if m:
            if option:
                lines += ['.TP', '\\fB%s\\fR' % roff(option), ' '.join(said)]
            option, said = m.group(1), [roff(m.group(2))]
        elif line.strip() and option:
            said.append(roff(line.strip()))
    if option:
        lines += ['.TP', '\\fB%s\\fR' % roff(option), ' '.join(said)]
lines += ['', '[SEE ALSO]', '.BR veltrane (1)']
open(output, 'w').write('\n'.join(lines) + '\n')
