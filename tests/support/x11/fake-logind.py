#!/usr/bin/python3
"""A small stand-in for logind on a private system bus, for the real-desktop tests.

It owns org.freedesktop.login1 and offers what the program reads: the manager's GetSessionByPID and
GetSession (every process belongs to one session), its PrepareForSleep signal, and that session's Lock and
Unlock signals and LockedHint property. Tests drive it as a session manager would: the manager's
LockSession and UnlockSession and the session's SetLockedHint emit what logind emits, and
EmitPrepareForSleep on the manager stands for a suspend and the wake after it.
"""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.login1"
MANAGER_PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"
SESSION_PATH = "/org/freedesktop/login1/session/test"
SESSION = "org.freedesktop.login1.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Session(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, SESSION_PATH)
        self.locked_hint = False

    @dbus.service.signal(SESSION)
    def Lock(self):
        pass

    @dbus.service.signal(SESSION)
    def Unlock(self):
        pass

    @dbus.service.method(SESSION, in_signature="b", out_signature="")
    def SetLockedHint(self, locked):
        self.locked_hint = bool(locked)
        self.PropertiesChanged(SESSION, {"LockedHint": dbus.Boolean(self.locked_hint)}, dbus.Array([], signature="s"))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SESSION and name == "LockedHint":
            return dbus.Boolean(self.locked_hint)
        raise dbus.exceptions.DBusException("org.freedesktop.DBus.Error.UnknownProperty", name)

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"LockedHint": dbus.Boolean(self.locked_hint)} if interface == SESSION else {}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Manager(dbus.service.Object):
    def __init__(self, bus, session):
        super().__init__(bus, MANAGER_PATH)
        self.session = session

    @dbus.service.method(MANAGER, in_signature="u", out_signature="o")
    def GetSessionByPID(self, pid):
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def GetSession(self, session_id):
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.method(MANAGER, in_signature="s", out_signature="")
    def LockSession(self, session_id):
        self.session.Lock()

    @dbus.service.method(MANAGER, in_signature="s", out_signature="")
    def UnlockSession(self, session_id):
        self.session.Unlock()

    @dbus.service.method(MANAGER, in_signature="b", out_signature="")
    def EmitPrepareForSleep(self, sleeping):
        self.PrepareForSleep(bool(sleeping))

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, sleeping):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    session = Session(bus)
    Manager(bus, session)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
