// The Qt views of the form models live in this folder.
