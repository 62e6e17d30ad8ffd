qel_label(pty "SerialPortTest\\..*")
