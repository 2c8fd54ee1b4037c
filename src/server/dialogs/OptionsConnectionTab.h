#pragma once
// The "Connection" page of the server settings: the service address and
// the proxy.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace km {

class OptionsConnectionTab : public QWidget {
    Q_OBJECT
public:
    explicit OptionsConnectionTab(QWidget* parent = nullptr);

    void LoadFromOptions();
    void SaveToOptions();
    // False when the port is above the highest port number.
    bool IsPortValid() const;

    QLineEdit* UrlEdit() const { return url_; }
    QCheckBox* UseProxyBox() const { return useProxy_; }
    QComboBox* TypeList() const { return type_; }
    QLineEdit* AddressEdit() const { return address_; }
    QLineEdit* PortEdit() const { return port_; }
    QCheckBox* AuthBox() const { return auth_; }
    QLineEdit* ProxyLoginEdit() const { return proxyLogin_; }
    QLineEdit* ProxyPasswordEdit() const { return proxyPassword_; }
    QLabel* PlainHttpWarning() const { return httpWarning_; }

public slots:
    void OnUseProxyClicked();
    void OnProxyAuthClicked();
    void OnDefaultClicked();

private:
    void UpdateHttpWarning();

    QLineEdit* url_;
    QCheckBox* useProxy_;
    QLineEdit* address_;
    QLineEdit* port_;
    QComboBox* type_;
    QCheckBox* auth_;
    QLineEdit* proxyLogin_;
    QLineEdit* proxyPassword_;
    QLabel* httpWarning_;
};

}  // namespace km
