/* A window with a title bar of its own (a header bar with minimize, maximize and close), for the tests of title
 * bars apps draw. Built once against GTK 3 and once against GTK 4. Prints "window <X id>" once its window is
 * mapped. Stays running after its window closes (as apps that live on in the background do) and ends on SIGTERM.
 * A "Close" button at the header bar's start and another filling the window's body show that the title bar's
 * close button is found by its place, not its name. The body's button sits in boxes nested as deep as real apps nest
 * their body (gedit's reaches eight levels down), right under the title bar. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>

#if GTK_MAJOR_VERSION >= 4
#include <gdk/x11/gdkx.h>
#else
#include <gdk/gdkx.h>
#endif

static void print_window_id(GtkWidget* window) {
#if GTK_MAJOR_VERSION >= 4
  const unsigned long id = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
#else
  const unsigned long id = gdk_x11_window_get_xid(gtk_widget_get_window(window));
#endif
  printf("window %lu\n", id);
  fflush(stdout);
}

#if GTK_MAJOR_VERSION < 4
static gboolean mapped(GtkWidget* window, GdkEvent* event, gpointer data) {
  (void)event;
  (void)data;
  print_window_id(window);
  return FALSE;
}
#endif

static gboolean terminated(gpointer app) {
  printf("exiting sigterm\n");
  fflush(stdout);
  g_application_release(G_APPLICATION(app));
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_REMOVE;
}

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Header bar");
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 260);
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), "menu:minimize,maximize,close");
  gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), gtk_button_new_with_label("Close"));
  gtk_window_set_titlebar(GTK_WINDOW(window), bar);
  GtkWidget* body = gtk_button_new_with_label("Close");
  for (int level = 0; level < 6; ++level) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
#if GTK_MAJOR_VERSION >= 4
    gtk_widget_set_vexpand(body, TRUE);
    gtk_box_append(GTK_BOX(box), body);
#else
    gtk_box_pack_start(GTK_BOX(box), body, TRUE, TRUE, 0);
#endif
    body = box;
  }
#if GTK_MAJOR_VERSION >= 4
  gtk_header_bar_set_show_title_buttons(GTK_HEADER_BAR(bar), TRUE);
  gtk_window_set_child(GTK_WINDOW(window), body);
  g_signal_connect(window, "map", G_CALLBACK(print_window_id), NULL);
  gtk_window_present(GTK_WINDOW(window));
#else
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_container_add(GTK_CONTAINER(window), body);
  g_signal_connect(window, "map-event", G_CALLBACK(mapped), NULL);
  gtk_widget_show_all(window);
#endif
}

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  g_application_hold(G_APPLICATION(app));
  g_unix_signal_add(SIGTERM, terminated, app);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
