qel_label(gl "ScreenGl\\..*")
qel_label(gl "PropsGl\\..*")
