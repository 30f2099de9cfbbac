"""What most cases do first: the login password a test user is given, and logging a program in
with it through the login dialog."""
PASSWORD = "desk secret"


def log_in(user, program, password=PASSWORD):
    t = user.texts
    dialog = program.window("dialog", t[205])
    dialog.type(t[283], password)
    dialog.press(t[217])


def run_logged_in(user, *args, password=PASSWORD):
    program = user.kestrum(*args)
    log_in(user, program, password)
    return program
