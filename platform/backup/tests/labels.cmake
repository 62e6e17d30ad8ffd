qel_label(process "BackupStore\\.ASecondHolderSeesNoDevice")
