qel_label(pty "MechaWorker\\..*")
