"""A person at the keyboard and mouse of the real korrix and tessaro.

Everything here reaches the programs the way a person does: X input through xdotool
(pointer moves, clicks, key strokes into whatever window has the focus), window captions
read from the window system, and screenshots of the whole screen. Nothing inside the
programs is called or read; what a journey checks is what a person would see: a caption,
the pixels of a screenshot, the files a program wrote.

The journeys run under their own Xvfb (tests/e2e/with-xvfb) with a real window manager
(openbox, started here), so focus and activation behave as on a desktop. Every wait is
bounded; a journey that waits in vain fails with what it saw.

One module a concern, each name of them here too (a journey imports korrixdriver):
    common       the bound of every wait, the build's folders, commands, waiting
    xinput       the window system: windows, captions, pointer, keys, layout, clipboard
    pictures     screenshots and what their pixels show
    formats      JPEG headers, skins, bookmark folders, cabinets, folder trees
    servers      page servers on loopback, self-signed certificates
    journey      the journeys' base: installation, window manager, server, clean-up
    mainwindow   korrix's main window: toolbar, address box, tab strip, status bar
    bookwindow   the bookmarks window
    messagebox   message boxes read and answered
    tessaro      tessaro started on a package
    skinchooser  the skin chooser
    quicklist    the quick-list popup
"""

from .common import *  # noqa: F401,F403
from .xinput import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .formats import *  # noqa: F401,F403
from .servers import *  # noqa: F401,F403
from .mainwindow import *  # noqa: F401,F403
from .journey import *  # noqa: F401,F403
from .bookwindow import *  # noqa: F401,F403
from .messagebox import *  # noqa: F401,F403
from .tessaro import *  # noqa: F401,F403
from .skinchooser import *  # noqa: F401,F403
from .quicklist import *  # noqa: F401,F403
