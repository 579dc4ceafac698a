"""The cable inside the guest: a USB gadget on the kernel's dummy_hcd that says
it is an FTDI FT232R with the product string "ZYM / USB", so that the guest's
own ftdi_sio binds to it and makes /dev/ttyUSBn. What is written to the
gadget's tty /dev/ttyGS0 arrives on that port, paced like the instrument's
4800 baud line, in the packets an FT232R sends: what has arrived goes when
the chip's latency timer runs out, the one the host's driver set (the port's
sysfs latency_timer: 16 ms by default, 1 ms with the port's low-latency flag).
The gadget's serial function answers none of FTDI's vendor requests, so an
event character the host asks for never reaches it."""

import glob
import os
import termios
import time
import tty

GADGET = "/sys/kernel/config/usb_gadget/zym"
BYTES_PER_SECOND = 480  # 4800 baud, 8N1: ten bits a byte
DEFAULT_LATENCY_MS = 16  # an FT232R's latency timer unless the host sets another
# Each FTDI packet starts with two status bytes, which ftdi_sio strips: modem
# status (CTS, DSR set) and line status (transmitter empty).
STATUS = b"\x01\x60"
PACKET = 64  # full speed bulk endpoint


class CableFailure(Exception):
    pass


def _write(path, value):
    with open(path, "w") as f:
        f.write(value)


def _deadline(what, predicate, timeout):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise CableFailure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(0.02)


def _product_of(port_name, attribute="product"):
    """The USB product string (or another attribute) of the device behind a
    tty, or None."""
    base = os.path.realpath("/sys/class/tty/%s/device" % port_name)
    for _ in range(3):
        path = os.path.join(base, attribute)
        if os.path.exists(path):
            with open(path) as f:
                return f.read().strip()
        base = os.path.dirname(base)
    return None


class Cable:
    """One cable on one of dummy_hcd's controllers (the guest loads two)."""

    def __init__(self, product="ZYM / USB", name="zym", udc="dummy_udc.0", serial="ZYM00001"):
        self.product = product
        self.serial = serial
        self.udc = udc
        self.gadget = os.path.join(os.path.dirname(GADGET), name)
        self.gs = None
        self.port = None
        g = self.gadget
        if not os.path.isdir(g):
            os.mkdir(g)
            _write(g + "/idVendor", "0x0403")
            _write(g + "/idProduct", "0x6001")
            _write(g + "/bcdDevice", "0x0600")  # FT232R
            os.mkdir(g + "/strings/0x409")
            _write(g + "/strings/0x409/manufacturer", "FTDI")
            _write(g + "/strings/0x409/product", product)
            _write(g + "/strings/0x409/serialnumber", serial)
            os.mkdir(g + "/configs/c.1")
            os.mkdir(g + "/functions/gser.0")
            os.symlink(g + "/functions/gser.0", g + "/configs/c.1/gser.0")
        with open(g + "/functions/gser.0/port_num") as f:
            self.gs_path = "/dev/ttyGS" + f.read().strip()

    @staticmethod
    def ports():
        return sorted(os.path.basename(p) for p in glob.glob("/sys/class/tty/ttyUSB*"))

    def own_ports(self):
        return [p for p in self.ports()
                if _product_of(p) == self.product and _product_of(p, "serial") == self.serial]

    def plug(self, timeout=15):
        """Binds the gadget; returns the port ftdi_sio made for it."""
        _write(self.gadget + "/UDC", self.udc)
        name = _deadline("ftdi_sio to make the port of %r" % self.product, self.own_ports,
                         timeout)[0]
        self.port = "/dev/" + name
        _deadline(self.port, lambda: os.path.exists(self.port), timeout)
        # The gadget's tty hangs up with each unplug: opened afresh each time.
        self.gs = os.open(self.gs_path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.gs)  # a cooked tty would turn \n into \r\n or eat bytes
        return self.port

    def unplug(self):
        """What pulling the cable does to the host: the device goes away."""
        _write(self.gadget + "/UDC", "\n")
        self.port = None
        self.close()

    def gone(self, timeout=10):
        _deadline("the port of %r to go" % self.product, lambda: not self.own_ports(), timeout)

    def sysfs(self, attribute):
        """An attribute of the USB device behind the port."""
        base = os.path.realpath("/sys/class/tty/%s/device" % os.path.basename(self.port))
        for _ in range(3):
            path = os.path.join(base, attribute)
            if os.path.exists(path):
                with open(path) as f:
                    return f.read().strip()
            base = os.path.dirname(base)
        return None

    def latency_ms(self):
        """The latency timer ftdi_sio keeps for the port (it shows 1 while the
        port's low-latency flag is set)."""
        # An attribute of the usb-serial port below the tty.
        path = "/sys/class/tty/%s/device/latency_timer" % os.path.basename(self.port or "")
        try:
            with open(path) as f:
                return max(1, int(f.read().strip()))
        except (OSError, ValueError, TypeError):
            return DEFAULT_LATENCY_MS

    def driver(self):
        link = "/sys/class/tty/%s/device/driver" % os.path.basename(self.port)
        return os.path.basename(os.readlink(link))

    def _packet(self, payload):
        os.write(self.gs, STATUS + payload)
        # One write, one packet: the next one waits until this one has left.
        termios.tcdrain(self.gs)

    def packet(self, data):
        """Sends data in one packet, as the chip does with what arrived
        within its latency time: the port's reader gets it in one piece."""
        if len(data) > PACKET - len(STATUS):
            raise CableFailure("%d bytes do not fit in one packet" % len(data))
        self._packet(data)

    def send(self, data, rate=BYTES_PER_SECOND, stamps=None):
        """Sends data as the line delivers it: at rate bytes a second, in
        packets of what arrived within the latency time (at most 62 bytes).
        With stamps, the CLOCK_MONOTONIC time at which each carriage return
        arrived at the chip (its last bit on the line) goes there."""
        latency = self.latency_ms() / 1000.0
        start_ns = time.monotonic_ns()
        start = start_ns / 1e9
        if stamps is not None:
            stamps.extend(start_ns + int((i + 1) * 1e9 / rate)
                          for i, byte in enumerate(data) if byte == 0x0D)
        sent = 0
        while sent < len(data):
            arrived = min(len(data), int((time.monotonic() - start) * rate))
            while sent < arrived:
                chunk = data[sent:min(arrived, sent + PACKET - len(STATUS))]
                self._packet(chunk)
                sent += len(chunk)
            if sent < len(data):
                # Sleep until the next latency tick or until a packet is full.
                full = (sent + PACKET - len(STATUS)) / rate
                next_byte = (sent + 1) / rate
                wake = min(max(next_byte, time.monotonic() - start + latency), full)
                time.sleep(max(0.0, start + wake - time.monotonic()))

    def close(self):
        if self.gs is not None:
            os.close(self.gs)
            self.gs = None
