qel_label(gl "ScreenGl\\..*")
